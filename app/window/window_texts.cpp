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

constexpr std::u16string_view kNothingRenamed = u"没有改动任何文件夹的名称。";
constexpr std::size_t kMaxListedFailures = 10;

// Appends a line per item, `line(i)` for the first kMaxListedFailures of
// `count`, and then how many more there are.
template <typename Line>
void AppendListed(std::u16string& text, std::size_t count, Line line) {
  for (std::size_t i = 0; i < count && i < kMaxListedFailures; ++i) {
    text += u'\n';
    text += line(i);
  }
  if (count > kMaxListedFailures) {
    text +=
        u"\n……另有 " + DecimalText(static_cast<std::int64_t>(count - kMaxListedFailures)) + u" 个";
  }
}

std::u16string ReasonText(SetVerdict reason) {
  return std::u16string(RenameReason(reason).chinese);
}

// Every rename of a pass was refused for permission: what the user can do
// about it depends on why, so the likely causes are named.
std::u16string PermissionText(std::int32_t sets) {
  return u"没有权限为这里的文件夹改名，" + DecimalText(sets) + u" 个文件夹保留了原来的名称。" +
         std::u16string(PermissionCause(kNativePathStyle).chinese);
}

// Every rename of a pass was refused because the volume takes no change.
std::u16string WriteProtectText(std::int32_t sets) {
  return u"磁盘处于写保护或只读状态，" + DecimalText(sets) + u" 个文件夹保留了原来的名称。" +
         std::u16string(kWriteProtectCause.chinese);
}

// The refusal that every rename of the pass met, said once for all of them
// (nullopt when the renames met none, or several kinds).
std::optional<SetVerdict> RefusalOfEveryRename(const PassReport& report) {
  if (EveryRenameRefusedForPermission(report)) return SetVerdict::kAccessDenied;
  if (EveryRenameRefusedWith(report, SetVerdict::kWriteProtected)) {
    return SetVerdict::kWriteProtected;
  }
  return std::nullopt;
}

std::u16string BusyText(const std::u16string& folder) {
  return std::u16string(kBusyReason.chinese) + u"：\n" + folder + u"\n\n" +
         std::u16string(kNothingRenamed);
}

std::u16string JournalProblemText(JournalError error, const RenameJournal& journal) {
  return std::u16string(JournalReason(error).chinese) + u"：\n" + journal.file().ForDisplay();
}

}  // namespace

std::u16string DecimalText(std::int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

std::u16string ProgressCaption(std::int32_t done, std::int32_t total) {
  return u"已处理 " + DecimalText(done) + u"/" + DecimalText(total);
}

std::u16string BaseFolderProblemText(const BaseFolderState& state) {
  switch (state.status) {
    case BaseFolderState::Status::kEntered:
      return u"";
    case BaseFolderState::Status::kNoProgramPath:
      return u"无法读取程序文件的路径，因此不知道该处理哪个文件夹。\n\n" +
             std::u16string(kNothingRenamed);
    case BaseFolderState::Status::kNoFolderPart:
      return u"无法从程序文件的路径中取得它所在的文件夹：\n" + state.folder.ForDisplay() + u"\n\n" +
             std::u16string(kNothingRenamed);
    case BaseFolderState::Status::kNotChosen:
      return u"没有选择要处理的文件夹。\n\n" + std::u16string(kNothingRenamed);
    case BaseFolderState::Status::kCannotEnter:
      return u"无法进入程序所在的文件夹：\n" + state.folder.ForDisplay() + u"\n\n" +
             std::u16string(kNothingRenamed);
  }
  return std::u16string(kNothingRenamed);
}

std::u16string CompletionText(const PassReport& report) {
  if (report.ending == PassEnding::kBaseRefused) {
    return std::u16string(RefusalReason(report.refusal).chinese);
  }
  if (report.ending == PassEnding::kBaseUnreadable) {
    return u"无法读取程序所在的文件夹。\n\n" + std::u16string(kNothingRenamed);
  }
  std::u16string text = u"Done";
  if (report.base_listing_incomplete) {
    text += u"\n\n读取程序所在的文件夹时出错，部分文件夹可能没有处理。";
  }
  std::vector<FolderFailure> listed = report.failures;
  if (const std::optional<SetVerdict> refusal = RefusalOfEveryRename(report)) {
    // One sentence for the sets that could not be renamed, not a line each.
    const auto refused = std::stable_partition(listed.begin(), listed.end(),
                                               [&](const auto& f) { return f.reason != *refusal; });
    const auto count = static_cast<std::int32_t>(listed.end() - refused);
    text += u"\n\n" + (*refusal == SetVerdict::kAccessDenied ? PermissionText(count)
                                                             : WriteProtectText(count));
    listed.erase(refused, listed.end());
  }
  if (listed.empty()) return text;
  text += u"\n\n以下 " + DecimalText(static_cast<std::int32_t>(listed.size())) +
          u" 个文件夹保留了原来的名称：";
  AppendListed(text, listed.size(), [&listed](std::size_t i) {
    return listed[i].name + u"：" + ReasonText(listed[i].reason);
  });
  return text;
}

std::u16string PassBoxText(const PassReport& report, const FilePath& library,
                           const RenameJournal& journal) {
  if (report.ending == PassEnding::kLibraryBusy) return BusyText(library.ForDisplay());
  if (report.ending != PassEnding::kRenamesRefused) return CompletionText(report);
  // No rename goes unrecorded: the pass stopped before the first one the
  // journal could not take.
  return JournalProblemText(report.journal_error, journal) + u"\n\n" +
         (report.renamed == 0
              ? std::u16string(kNothingRenamed)
              : u"已改名 " + DecimalText(report.renamed) + u" 个文件夹，其余的没有改名。");
}

std::u16string NotAsShownText(const std::vector<NameNotAsShown>& sets) {
  if (sets.empty()) return u"";
  std::u16string text = u"\n\n以下 " + DecimalText(static_cast<std::int64_t>(sets.size())) +
                        u" 个文件夹的新名称与预览中的不同：";
  AppendListed(text, sets.size(), [&sets](std::size_t i) {
    return sets[i].name + u" → " + sets[i].given + u"（预览中为 " + sets[i].shown + u"）";
  });
  return text;
}

std::u16string PassedOverText(std::int32_t passes) {
  return u"较新的 " + DecimalText(passes) + u" 次处理没有改名，已跳过。";
}

std::u16string UndoText(const UndoReport& report, const RenameJournal& journal) {
  switch (report.ending) {
    case UndoEnding::kLibraryBusy:
      return std::u16string(kBusyReason.chinese) + u"。\n\n" + std::u16string(kNothingRenamed);
    case UndoEnding::kJournalUnreadable:
      return JournalProblemText(report.journal_error, journal) + u"\n\n" +
             std::u16string(kNothingRenamed);
    case UndoEnding::kNothingToUndo:
      return u"没有可撤销的重命名。";
    case UndoEnding::kBaseUnreadable:
      return u"无法读取要处理的文件夹。\n\n" + std::u16string(kNothingRenamed);
    case UndoEnding::kRanToEnd:
    case UndoEnding::kJournalFailed:
    case UndoEnding::kStopped:
      break;
  }
  std::u16string text = u"已恢复 " + DecimalText(report.restored) + u" 个文件夹原来的名称。";
  if (report.passed_over > 0) text += PassedOverText(report.passed_over);
  if (report.ending == UndoEnding::kJournalFailed)
    text += u"\n\n" + JournalProblemText(report.journal_error, journal) + u"\n其余的没有恢复。";
  if (report.failures.empty()) return text;
  text += u"\n\n以下 " + DecimalText(static_cast<std::int32_t>(report.failures.size())) +
          u" 个文件夹没有恢复：";
  AppendListed(text, report.failures.size(), [&report](std::size_t i) {
    const UndoFailure& failure = report.failures[i];
    return failure.name + u"（原名 " + failure.old_name + u"）：" + ReasonText(failure.reason);
  });
  return text;
}

std::u16string ButtonTip(const BaseFolderState& base, std::optional<std::int32_t> sets,
                         bool renamed_just_now) {
  if (base.status != BaseFolderState::Status::kEntered) return u"";
  std::u16string tip = u"为 " + base.folder.ForDisplay() + u" 中的" +
                       (sets ? u" " + DecimalText(*sets) + u" 个" : std::u16string()) +
                       u"文件夹加标签";
  if (renamed_just_now) tip += u"\n按 Ctrl+Z 可撤销本次重命名";
  return tip;
}

}  // namespace fenmarrow
