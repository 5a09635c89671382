// What the window says, in Chinese: the boxes after a click or an undo, the
// button's progress and its tip, and why a click did nothing. The command
// line borrows the progress caption and the way numbers are written; the
// reasons themselves come from reasons.h. Neither Qt nor windows.h here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/library.h"
#include "app/window/click_pass.h"
#include "fsquery/file_path.h"
#include "tagging/set_verdict.h"

namespace fenmarrow {

class RenameJournal;
struct PassReport;
struct UndoReport;

// The title of the box that ends a pass or an undo.
inline constexpr std::u16string_view kBoxCaption = u"信息：";
// The title of the question and error boxes: the program's name.
inline constexpr std::u16string_view kProgramCaption = u"Fenmarrow";

// A count as the texts write it. 120 → u"120"; -1 → u"-1".
std::u16string DecimalText(std::int64_t value);

// The button's caption while a pass runs. (12, 120) → u"已处理 12/120".
std::u16string ProgressCaption(std::int32_t done, std::int32_t total);

// The refusal every rename of a pass met, said once for all of them rather
// than a line per set: kAccessDenied (no right to change the folder) or
// kWriteProtected (a volume that takes no change); nullopt when a rename
// was made, none was tried, or they met other answers or several kinds.
// Sets left alone before any rename (unreadable, kept, shown under a
// stand-in) count neither way. {failures: A kWriteProtected, B
// kSystemFolder} → kWriteProtected; {A kWriteProtected, B kAccessDenied} →
// nullopt; {renamed 1, failures: A kAccessDenied} → nullopt.
std::optional<SetVerdict> RefusalOfEveryRename(const PassReport& report);

// The box text that says why a click tagged nothing, in Chinese; u"" for a
// folder that was entered. {kCannotEnter, "D:\\相册"} →
// u"无法读取这个文件夹：\nD:\\相册\n\n没有重命名任何文件夹。"
std::u16string BaseFolderProblemText(const BaseFolderState& state);

// The same in one line, for the preview's status, which renames nothing
// anyway: {kCannotEnter, "D:\\相册"} → u"无法读取这个文件夹。"
std::u16string PreviewProblemText(const BaseFolderState& state);

// The completion box's text: "Done", then the folders that could not be
// renamed and then those kept on purpose, a line per folder with the reason
// in Chinese (at most 10 a list, then "……另有 N 个"). Names are shown as they are on disk, whatever
// code page they need. All-success report → u"Done". A refused base folder gets one sentence that
// says why instead.
std::u16string CompletionText(const PassReport& report);

// The box after a click's pass over `library`: CompletionText, or why the
// pass renamed nothing (another one runs there) or stopped short (the
// journal could not be written, with the journal's file).
// {ending kLibraryBusy} →
// u"另一个 Fenmarrow 窗口或命令正在重命名或撤销这个文件夹：\nD:\\图库\n\n"
// u"没有重命名任何文件夹。请等它完成后再试。"
std::u16string PassBoxText(const PassReport& report, const FilePath& library,
                           const RenameJournal& journal);

// After a pass from a preview: the sets given another name than the one
// the preview showed (their content changed since), a line each, the first
// ten and how many more; u"" for none. {Summer, shown "Summer [1P-10 B]",
// given "Summer [2P-20 B]"} → u"\n\n以下文件夹的新名称与预览中的不同（共 1 个）：\nSummer →
// Summer [2P-20 B]（预览中为 Summer [1P-10 B]）".
std::u16string NotAsShownText(const std::vector<NameNotAsShown>& sets);

// Which run an undo took back, by its time, and the later runs it passed
// over because they renamed nothing. ("2026-12-12 13:20:05", 1) →
// u"撤销的是 2026-12-12 13:20:05 的执行；之后的 1 次执行没有重命名任何文件夹，已略过。"
std::u16string UndoneRunText(std::string_view time, std::int32_t passed_over);

// The undo box's text: how many folders have their old names back, and a
// line per folder that has not, with why; or why nothing was done.
// {restored 3, pass_time "2026-12-12 13:20:05"} →
// u"已恢复 3 个文件夹的原名。撤销的是 2026-12-12 13:20:05 的执行。"; none restored →
// u"没有恢复任何文件夹的原名。…"
std::u16string UndoText(const UndoReport& report, const RenameJournal& journal);

// The button's tip: which folder a click tags and how many sets a pass
// would visit there, when counted (CountSets, off the window's thread, or
// the last pass's report), and after a pass that renamed something, how to
// take it back. u"" when there is no folder to tag. No disk is asked here.
// ({kEntered, "D:\\图库"}, 120, false) → u"为 D:\\图库 中的 120 个文件夹加标签";
// (…, nullopt, false) → u"为 D:\\图库 中的文件夹加标签";
// (…, 0, false) → u"D:\\图库 中没有要加标签的文件夹".
std::u16string ButtonTip(const BaseFolderState& base, std::optional<std::int32_t> sets,
                         bool renamed_just_now);

}  // namespace fenmarrow
