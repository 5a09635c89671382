/*
 * Turns the events of a pass or an undo run from the command line into lines on the console's two
 * streams, and derives the exit status from the final report. Set and TagWarning write as the pass
 * goes. Progress, fed by the hook that Hooks installs, redraws one line on standard error. Every
 * Out and Err first wipes that line, so a real line never starts in the middle of the progress.
 * PassEnded and UndoEnded first report what stopped the run as a whole, returning kExitRefused at
 * once where nothing was done, and then write the summary.
 */
#include "app/start/console_lines.h"

#include <string>
#include <utility>

#include "app/window/window_texts.h"

namespace fenmarrow {
namespace {

// A Reason carries both languages, and the console's language picks one.
std::u16string_view In(const Reason& reason, const ConsoleSide& console) {
  return reason.In(console.language);
}

// Why the library was refused, in the console's language.
std::u16string RefusedLine(BaseRefusal why, const FilePath& base, const ConsoleSide& console) {
  // Chinese takes RefusalText, and any other language takes the english field of RefusalReason;
  // that text fills the first slot of kCliRefused and the folder fills the second.
  const std::u16string reason = console.language == Language::kChinese
                                    ? RefusalText(why)
                                    : std::u16string(RefusalReason(why).english);
  return Fill(In(Say::kCliRefused, console), {reason, base.ForDisplay()});
}

}  // namespace

std::u16string_view In(Say what, const ConsoleSide& console) {
  return Text(what).In(console.language);
}

ConsoleLines::ConsoleLines(const ConsoleSide& console, ConsoleRun run, FilePath base,
                           FilePath journal_file)
    : console_(console),
      run_(run),
      base_(std::move(base)),
      journal_file_(std::move(journal_file)) {}

PassHooks ConsoleLines::Hooks() {
  PassHooks hooks;
  hooks.stop = console_.stop;
  // The lambda captures this, so the ConsoleLines must outlive any run started from these hooks.
  hooks.on_progress = [this](std::int32_t done, std::int32_t total) { Progress(done, total); };
  return hooks;
}

void ConsoleLines::Progress(std::int32_t done, std::int32_t total) {
  if (!console_.progress_on_terminal) return;
  // The leading carriage return sends the cursor back to the start of the line, so each call
  // overwrites the previous progress text.
  std::u16string line = u"\r";
  line += Fill(In(Say::kProgress, console_), {DecimalText(done), DecimalText(total)});
  line += u' ';
  console_.err(line);
  progress_shown_ = true;
}

std::u16string ConsoleLines::AboutBase(Say what) const {
  return Fill(In(what, console_), {base_.ForDisplay()});
}

std::u16string ConsoleLines::AboutJournal(Say what, JournalError error) const {
  return Fill(In(what, console_), {In(JournalReason(error), console_), journal_file_.ForDisplay()});
}

void ConsoleLines::WipeProgress() {
  // Thirty spaces between two carriage returns blank the progress line and put the cursor back at
  // its start; this happens only when Progress has drawn something since the last wipe.
  if (progress_shown_) console_.err(u"\r                              \r");
  progress_shown_ = false;
}

void ConsoleLines::Out(std::u16string_view text) {
  WipeProgress();
  console_.out(text);
}

void ConsoleLines::Err(std::u16string_view text) {
  WipeProgress();
  // An empty text still wipes the progress line but writes nothing.
  if (!text.empty()) console_.err(text);
}

void ConsoleLines::Set(const VisitedSet& set) {
  const SetPlan& plan = set.plan;
  switch (set.fate) {
    case SetFate::kLeftAlone:
      // KeptOnPurpose on the verdict decides whether a set left alone is shown as kept or as
      // failed, with the verdict's reason filled in.
      Out(Fill(In(KeptOnPurpose(set.verdict) ? Say::kLineKept : Say::kLineFailed, console_),
               {plan.display_name, In(RenameReason(set.verdict), console_)}));
      return;
    case SetFate::kUpToDate:
      Out(Fill(In(Say::kLineUpToDate, console_), {plan.display_name}));
      return;
    case SetFate::kRenamed:
      break;
  }
  // Only kRenamed reaches this line.
  Out(Fill(In(Say::kLineRenamed, console_), {plan.display_name, NameForDisplay(plan.new_name)}));
}

void ConsoleLines::TagWarning(const TagFacts& facts) {
  Err(TagWarningLine(facts, console_.language));
}

int ConsoleLines::PassEnded(const PassReport& report) {
  switch (report.ending) {
    case PassEnding::kLibraryBusy:
      Err(AboutBase(Say::kCliBusy));
      return kExitRefused;
    case PassEnding::kBaseRefused:
      Err(RefusedLine(report.refusal, base_, console_));
      return kExitRefused;
    case PassEnding::kBaseUnreadable:
      Err(AboutBase(Say::kCliCannotRead));
      return kExitRefused;
    case PassEnding::kRenamesRefused:
      Err(AboutJournal(Say::kCliJournalStopped, report.journal_error));
      // With no set visited, the journal's refusal means nothing was done, so the status is 2;
      // otherwise the summary still follows.
      if (report.visited == 0) return kExitRefused;
      break;
    case PassEnding::kStopped:
      Err(In(Say::kCliStopped, console_));
      break;
    case PassEnding::kRanToEnd:
      break;
  }
  if (report.base_listing_incomplete) Err(In(Say::kCliListingIncomplete, console_));
  if (const std::optional<SetVerdict> refusal = RefusalOfEveryRename(report)) {
    if (*refusal == SetVerdict::kAccessDenied) {
      Err(Fill(In(Say::kCliEveryRenameDenied, console_),
               {In(PermissionCause(kNativePathStyle), console_)}));
    } else {
      Err(Fill(In(Say::kCliEveryRenameReadOnly, console_), {In(kWriteProtectCause, console_)}));
    }
  }
  // Sets that are neither up to date nor left alone were renamed: visited 10, up_to_date 3,
  // left_alone 2 gives changed 5.
  const std::int32_t changed = report.visited - report.up_to_date - report.left_alone;
  const bool one = report.visited == 1;
  const Say summary = run_ == ConsoleRun::kDryRun
                          ? (one ? Say::kSummaryDryRunOne : Say::kSummaryDryRun)
                          : (one ? Say::kSummaryTagOne : Say::kSummaryTag);
  Out(Fill(In(summary, console_),
           {DecimalText(report.visited), DecimalText(changed), DecimalText(report.up_to_date),
            DecimalText(report.left_alone)}));
  // Exit 0 needs a pass that ran to its end over a complete listing, so a stop, a journal refusal
  // or an incomplete listing gives 1 even when no set was left alone.
  const bool all_tagged = report.left_alone == 0 && report.ending == PassEnding::kRanToEnd &&
                          !report.base_listing_incomplete;
  return all_tagged ? kExitAllTagged : kExitSomeLeft;
}

int ConsoleLines::UndoEnded(const UndoReport& report) {
  switch (report.ending) {
    case UndoEnding::kLibraryBusy:
      Err(AboutBase(Say::kCliBusy));
      return kExitRefused;
    case UndoEnding::kJournalUnreadable:
    case UndoEnding::kJournalFailed:
      Err(AboutJournal(Say::kCliJournal, report.journal_error));
      // When some folders were restored before the journal failed, the status is 1; when none
      // were, it is 2.
      return report.restored == 0 ? kExitRefused : kExitSomeLeft;
    case UndoEnding::kBaseUnreadable:
      Err(AboutBase(Say::kCliCannotRead));
      return kExitRefused;
    case UndoEnding::kNothingToUndo:
      Out(AboutBase(Say::kCliNothingToUndo));
      return kExitAllTagged;
    case UndoEnding::kStopped:
      Err(In(Say::kCliStopped, console_));
      break;
    case UndoEnding::kRanToEnd:
      break;
  }
  if (report.passed_over > 0) {
    Out(Fill(In(report.passed_over == 1 ? Say::kCliPassedOverOne : Say::kCliPassedOver, console_),
             {DecimalText(report.passed_over)}));
  }
  for (const UndoFailure& failure : report.failures) {
    Out(Fill(In(Say::kCliNotRestored, console_),
             {failure.name, failure.old_name, In(RenameReason(failure.reason), console_)}));
  }
  // pass_time is widened character by character into a UTF-16 string.
  const std::u16string time(report.pass_time.begin(), report.pass_time.end());
  Out(Fill(In(Say::kCliUndoSummary, console_),
           {DecimalText(report.restored),
            DecimalText(static_cast<std::int64_t>(report.failures.size())), time}));
  // The status is 0 only when every folder came back and the undo was not stopped.
  return report.failures.empty() && report.ending == UndoEnding::kRanToEnd ? kExitAllTagged
                                                                           : kExitSomeLeft;
}

}  // namespace fenmarrow
