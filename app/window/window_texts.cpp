/*
 * Builds the Chinese texts of the window's boxes, button caption and button tip from pass, undo
 * and base-folder reports. A pass box is chosen by how the pass ended. When every rename that was
 * tried was refused for the same reason, those refusals become one sentence. The remaining
 * failures are listed before the folders kept on purpose, and each list is cut after ten lines
 * with a count of the rest.
 */
#include "app/window/window_texts.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/window/reasons.h"
#include "journal/rename_journal.h"
#include "pass/pass_report.h"
#include "pass/undo.h"

namespace fenmarrow {
namespace {

// Caps every list in these boxes; the lines past it are only counted.
constexpr std::size_t kMaxListedFailures = 10;

std::u16string Zh(Say what) { return std::u16string(Text(what).chinese); }

std::u16string NothingRenamed() { return Zh(Say::kNothingRenamed); }

// DecimalText takes a signed 64-bit value, so the size is converted first.
std::u16string Count(std::size_t count) { return DecimalText(static_cast<std::int64_t>(count)); }

// Appends a line per item, `line(i)` for the first kMaxListedFailures of
// `count`, and then how many more there are.
template <typename Line>
void AppendListed(std::u16string& text, std::size_t count, Line line) {
  for (std::size_t i = 0; i < count && i < kMaxListedFailures; ++i) {
    text += u'\n';
    text += line(i);
  }
  if (count > kMaxListedFailures) {
    text += u'\n' + Fill(Text(Say::kMore).chinese, {Count(count - kMaxListedFailures)});
  }
}

std::u16string ReasonText(SetVerdict reason) {
  return std::u16string(RenameReason(reason).chinese);
}

// Every rename of a pass was refused for permission: what the user can do
// about it depends on why, so the likely causes are named.
std::u16string PermissionText(std::int32_t sets) {
  // The cause sentence appended after the count depends on the platform's path style.
  return Fill(Text(Say::kEveryRenameDenied).chinese, {DecimalText(sets)}) +
         std::u16string(PermissionCause(kNativePathStyle).chinese);
}

// Every rename of a pass was refused because the volume takes no change.
std::u16string WriteProtectText(std::int32_t sets) {
  return Fill(Text(Say::kEveryRenameReadOnly).chinese, {DecimalText(sets)}) +
         std::u16string(kWriteProtectCause.chinese);
}

// Whether `verdict` is what a rename that was tried answered.
bool IsRenameAnswer(SetVerdict verdict) {
  // Any verdict outside this list was not a rename's answer, so EveryRenameRefusedWith skips it
  // and it is never counted as a refusal.
  switch (verdict) {
    case SetVerdict::kTargetExists:
    case SetVerdict::kSourceMissing:
    case SetVerdict::kAccessDenied:
    case SetVerdict::kWriteProtected:
    case SetVerdict::kInUse:
    case SetVerdict::kNameTooLong:
    case SetVerdict::kNameInvalid:
    case SetVerdict::kNewNameRefused:
    case SetVerdict::kCaseUnchanged:
    case SetVerdict::kFailed:
      return true;
    default:
      return false;
  }
}

// Whether the pass tried to rename sets and every one of those renames was
// refused with `why`, none made.
bool EveryRenameRefusedWith(const PassReport& report, SetVerdict why) {
  // A single rename that succeeded rules out the refusal sentence.
  if (report.renamed > 0) return false;
  bool refused = false;
  for (const FolderFailure& failure : report.failures) {
    if (!IsRenameAnswer(failure.reason)) continue;
    if (failure.reason != why) return false;
    refused = true;
  }
  // `refused` stays false when no rename was tried. Example: two kAccessDenied failures with
  // renamed 0 give true; kAccessDenied with kInUse gives false.
  return refused;
}

// Why the journal failed, its file where it has one, and what to do.
std::u16string JournalProblemText(JournalError error, const RenameJournal& journal) {
  // Chooses between the two journal texts: the one without a file is used when the journal's
  // display path is empty.
  const std::u16string file = journal.file().ForDisplay();
  const std::u16string_view reason = JournalReason(error).chinese;
  return (file.empty() ? Fill(Text(Say::kJournalProblemNoFile).chinese, {reason})
                       : Fill(Text(Say::kJournalProblem).chinese, {reason, file})) +
         u"\n\n" + Zh(Say::kJournalAdvice);
}

// A list of sets under its header: "以下文件夹未能重命名（共 2 个）：\nA：没有权限…".
std::u16string ListText(Say header, const std::vector<FolderFailure>& sets) {
  std::u16string text = Fill(Text(header).chinese, {Count(sets.size())});
  AppendListed(text, sets.size(), [&sets](std::size_t i) {
    return Fill(Text(Say::kListedLine).chinese, {sets[i].name, ReasonText(sets[i].reason)});
  });
  return text;
}

}  // namespace

// At most one reason can match, because each requires every rename answer to be that reason;
// nullopt when renames were mixed, when none was tried, or when any succeeded.
std::optional<SetVerdict> RefusalOfEveryRename(const PassReport& report) {
  for (const SetVerdict why : {SetVerdict::kAccessDenied, SetVerdict::kWriteProtected}) {
    if (EveryRenameRefusedWith(report, why)) return why;
  }
  return std::nullopt;
}

// to_string yields only ASCII digits and a leading '-', so widening each char to char16_t is
// exact: -12 gives u"-12".
std::u16string DecimalText(std::int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

std::u16string ProgressCaption(std::int32_t done, std::int32_t total) {
  return Fill(Text(Say::kProgress).chinese, {DecimalText(done), DecimalText(total)});
}

// An empty text means the folder was entered and there is no problem; every other status ends with
// the nothing-renamed sentence.
std::u16string BaseFolderProblemText(const BaseFolderState& state) {
  switch (state.status) {
    case BaseFolderState::Status::kEntered:
      return u"";
    case BaseFolderState::Status::kNoProgramPath:
      return Zh(Say::kNoProgramPath) + u"\n\n" + NothingRenamed();
    case BaseFolderState::Status::kNoFolderPart:
      return Fill(Text(Say::kNoFolderPart).chinese, {state.folder.ForDisplay()}) + u"\n\n" +
             NothingRenamed();
    case BaseFolderState::Status::kNotChosen:
      return Zh(Say::kNotChosen) + u"\n\n" + NothingRenamed();
    case BaseFolderState::Status::kCannotEnter:
      return Fill(Text(Say::kCannotRead).chinese, {state.folder.ForDisplay()}) + u"\n\n" +
             NothingRenamed();
  }
  // Reached only for a status value outside the enumerators.
  return NothingRenamed();
}

// Same cases as BaseFolderProblemText but without the nothing-renamed sentence; kNoFolderPart and
// kCannotEnter share the short unreadable text.
std::u16string PreviewProblemText(const BaseFolderState& state) {
  switch (state.status) {
    case BaseFolderState::Status::kEntered:
      return u"";
    case BaseFolderState::Status::kNoProgramPath:
      return Zh(Say::kNoProgramPath);
    case BaseFolderState::Status::kNotChosen:
      return Zh(Say::kNotChosen);
    case BaseFolderState::Status::kNoFolderPart:
    case BaseFolderState::Status::kCannotEnter:
      break;
  }
  return Zh(Say::kCannotReadShort);
}

std::u16string CompletionText(const PassReport& report) {
  // A refused or unreadable base ends here, before the "done" text.
  if (report.ending == PassEnding::kBaseRefused) return RefusalText(report.refusal);
  if (report.ending == PassEnding::kBaseUnreadable) {
    return Zh(Say::kCannotReadShort) + u"\n\n" + NothingRenamed();
  }
  std::u16string text = Zh(Say::kDone);
  if (report.base_listing_incomplete) text += u"\n\n" + Zh(Say::kListingIncomplete);
  std::vector<FolderFailure> listed = report.failures;
  // stable_partition moves the sets refused for that reason to the tail, keeping order on both
  // sides. They are counted into one sentence and then erased. Example: two kAccessDenied failures
  // and renamed 0 give the done text plus the permission sentence with 2, and no list.
  if (const std::optional<SetVerdict> refusal = RefusalOfEveryRename(report)) {
    // One sentence for the sets that could not be renamed, not a line each.
    const auto refused = std::stable_partition(listed.begin(), listed.end(),
                                               [&](const auto& f) { return f.reason != *refusal; });
    const auto count = static_cast<std::int32_t>(listed.end() - refused);
    text += u"\n\n" + (*refusal == SetVerdict::kAccessDenied ? PermissionText(count)
                                                             : WriteProtectText(count));
    listed.erase(refused, listed.end());
  }
  // Failures first, then the folders kept on purpose, each in list order.
  std::vector<FolderFailure> kept;
  // A second partition puts failures first and kept-on-purpose folders last; the tail is copied
  // into `kept` before it is erased from `listed`.
  const auto on_purpose = std::stable_partition(
      listed.begin(), listed.end(), [](const auto& f) { return !KeptOnPurpose(f.reason); });
  kept.assign(on_purpose, listed.end());
  listed.erase(on_purpose, listed.end());
  if (!listed.empty()) text += u"\n\n" + ListText(Say::kFailedHeader, listed);
  if (!kept.empty()) text += u"\n\n" + ListText(Say::kKeptHeader, kept);
  return text;
}

std::u16string PassBoxText(const PassReport& report, const FilePath& library,
                           const RenameJournal& journal) {
  // A busy library fills kBusy with a colon and the library's path on its own line.
  if (report.ending == PassEnding::kLibraryBusy) {
    return Fill(Text(Say::kBusy).chinese, {u"：\n" + library.ForDisplay()});
  }
  // Every ending other than refused renames goes to CompletionText.
  if (report.ending != PassEnding::kRenamesRefused) return CompletionText(report);
  // No rename goes unrecorded: the pass stopped before the first one the
  // journal could not take.
  return JournalProblemText(report.journal_error, journal) + u"\n\n" +
         (report.renamed == 0
              ? NothingRenamed()
              : Fill(Text(Say::kRenamedSome).chinese, {DecimalText(report.renamed)}));
}

// Empty for no sets; otherwise the text starts with a blank line so it can be appended to another
// box's text.
std::u16string NotAsShownText(const std::vector<NameNotAsShown>& sets) {
  if (sets.empty()) return u"";
  std::u16string text = u"\n\n" + Fill(Text(Say::kNotAsShownHeader).chinese, {Count(sets.size())});
  AppendListed(text, sets.size(), [&sets](std::size_t i) {
    return Fill(Text(Say::kNotAsShownLine).chinese, {sets[i].name, sets[i].given, sets[i].shown});
  });
  return text;
}

std::u16string UndoneRunText(std::string_view time, std::int32_t passed_over) {
  // Widens byte by byte, which holds only because the time holds just the ASCII characters named
  // here.
  const std::u16string when(time.begin(), time.end());  // digits, '-', ':' and a space
  if (passed_over > 0) {
    return Fill(Text(Say::kUndidPassingOver).chinese, {when, DecimalText(passed_over)});
  }
  return Fill(Text(Say::kUndid).chinese, {when});
}

std::u16string UndoText(const UndoReport& report, const RenameJournal& journal) {
  // The first four endings return a sentence of their own. kRanToEnd, kJournalFailed and kStopped
  // fall through to the count of restored sets.
  switch (report.ending) {
    case UndoEnding::kLibraryBusy:
      return Fill(Text(Say::kBusy).chinese, {u"。"});
    case UndoEnding::kJournalUnreadable:
      return JournalProblemText(report.journal_error, journal) + u"\n\n" + NothingRenamed();
    case UndoEnding::kNothingToUndo:
      return Zh(Say::kNothingToUndo);
    case UndoEnding::kBaseUnreadable:
      return Zh(Say::kCannotReadShort) + u"\n\n" + NothingRenamed();
    case UndoEnding::kRanToEnd:
    case UndoEnding::kJournalFailed:
    case UndoEnding::kStopped:
      break;
  }
  std::u16string text = report.restored > 0
                            ? Fill(Text(Say::kRestored).chinese, {DecimalText(report.restored)})
                            : Zh(Say::kRestoredNone);
  // An empty pass time leaves out the sentence about when the undone pass ran.
  if (!report.pass_time.empty()) text += UndoneRunText(report.pass_time, report.passed_over);
  // A journal failure during undo adds the journal problem and the line saying undo stopped on it.
  if (report.ending == UndoEnding::kJournalFailed) {
    text += u"\n\n" + JournalProblemText(report.journal_error, journal) + u"\n" +
            Zh(Say::kUndoStoppedOnJournal);
  }
  // With no failures the text ends after the count, the time and any journal note.
  if (report.failures.empty()) return text;
  text += u"\n\n" + Fill(Text(Say::kNotRestoredHeader).chinese, {Count(report.failures.size())});
  AppendListed(text, report.failures.size(), [&report](std::size_t i) {
    const UndoFailure& failure = report.failures[i];
    return Fill(Text(Say::kNotRestoredLine).chinese,
                {failure.name, failure.old_name, ReasonText(failure.reason)});
  });
  return text;
}

// Only an entered folder gets a tip. nullopt still counts, 0 or less says there are no sets, and 5
// fills kTipCounted with the folder and "5".
std::u16string ButtonTip(const BaseFolderState& base, std::optional<std::int32_t> sets,
                         bool renamed_just_now) {
  if (base.status != BaseFolderState::Status::kEntered) return u"";
  const std::u16string folder = base.folder.ForDisplay();
  std::u16string tip;
  if (!sets) {
    tip = Fill(Text(Say::kTipCounting).chinese, {folder});
  } else if (*sets <= 0) {
    tip = Fill(Text(Say::kTipNoSets).chinese, {folder});
  } else {
    tip = Fill(Text(Say::kTipCounted).chinese, {folder, DecimalText(*sets)});
  }
  // After a rename the tip gains a second line, kTipUndo.
  if (renamed_just_now) {
    tip += u'\n';
    tip += Text(Say::kTipUndo).chinese;
  }
  return tip;
}

}  // namespace fenmarrow
