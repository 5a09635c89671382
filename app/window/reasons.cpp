/*
 * Keeps the program's user-facing texts in constant tables. Each row holds a key, a sentence
 * saying where the text appears, and the text in Chinese and English. RenameReason, JournalReason,
 * Text and the other lookups scan one table for the key, and fall back to a fixed row or to empty
 * text when the key is absent. RefusalText and RefusalLine join a refusal's parts into a box
 * sentence or a one-line form, and Fill puts caller values into the {1} to {9} marks of a
 * looked-up pattern. EveryText walks every table, plus texts kept as constants in other headers,
 * and lists each text beside its situation. All tables are constexpr, so nothing here holds state
 * that changes.
 */
#include "app/window/reasons.h"

#include <iterator>

#include "app/window/box_log.h"
#include "app/preview/preview_list.h"
#include "app/window/tag_question.h"
#include "app/window/window_layout.h"
#include "app/window/window_texts.h"

namespace fenmarrow {
namespace {

// One entry of a keyed table, used by every table whose text is a Reason pair; the refusals carry
// more texts per row and have their own row type below.
template <typename Key>
struct Row {
  // Matched with == by Find, which returns the first match, so a key listed twice would hide its
  // later rows.
  Key key;
  // Read only by EveryText, which pairs it with each text of the row; the lookups never return it.
  std::string_view situation;
  // The Chinese text, then the English one; an empty English, as for kAskOne, means that use has
  // no English form.
  Reason text;
};

// Why a set was not renamed: a line of the Done box ("name：reason"), the
// preview's reason column, and the command line's "(left alone: reason)".
// Fragments, so no closing punctuation.
constexpr Row<SetVerdict> kRenameReasons[] = {
    {SetVerdict::kDone, "renamed: no reason", {u"", u""}},
    {SetVerdict::kTargetExists,
     "the new name is taken",
     {u"已有同名的文件或文件夹", u"a file or folder already has the new name"}},
    {SetVerdict::kSourceMissing,
     "the set vanished before its rename",
     {u"文件夹已不存在", u"the folder is gone"}},
    {SetVerdict::kAccessDenied,
     "the system refused the rename for good",
     {u"没有权限", u"access denied"}},
    {SetVerdict::kWriteProtected,
     "the volume takes no change",
     {u"磁盘处于写保护或只读状态", u"the disk or share is write-protected or read-only"}},
    {SetVerdict::kInUse,
     "another program held a file in the set for longer than the wait",
     {u"其中的文件正被其他程序使用，请关闭那个程序后再试",
      u"a file in it is open in another program: close that program and try again"}},
    {SetVerdict::kNameTooLong,
     "the new name is too long",
     {u"新名称太长", u"the new name is too long"}},
    {SetVerdict::kNameInvalid,
     "the volume refuses a character of the new name",
     {u"新名称含有磁盘不允许的字符", u"the new name has characters the disk does not allow"}},
    {SetVerdict::kNameNotRepresentable,
     "the name on disk is no valid text",
     {u"原名的文字编码有误，请先在文件管理器中为它换一个名称",
      u"its name is not valid text: give it another name in the file manager first"}},
    {SetVerdict::kShownUnderStandIn,
     "a NAS shows the set under a made-up short name",
     {u"原名含有 Windows 不允许的字符，NAS 只能显示一个临时的短名称；为免丢失原名，"
      u"没有重命名它，请在 NAS 上直接重命名",
      u"the share shows it under a stand-in name; renaming it would lose its real name"}},
    {SetVerdict::kFolderUnreadable,
     "the set cannot be listed",
     {u"无法读取这个文件夹", u"the folder cannot be read"}},
    {SetVerdict::kContentUnreadable,
     "part of the set cannot be listed",
     {u"其中部分内容无法读取", u"part of its content cannot be read"}},
    {SetVerdict::kTreeTooDeep,
     "the set's folders are nested too deep",
     {u"文件夹层级太深，无法完整读取", u"folders nested too deep to read whole"}},
    {SetVerdict::kRenamedSince,
     "undo: the folder was renamed after the run",
     {u"上次执行后已被重命名", u"renamed since the pass"}},
    {SetVerdict::kSystemFolder,
     "a folder the system relies on, kept on purpose",
     {u"系统使用的文件夹", u"a folder the system relies on"}},
    {SetVerdict::kPathTooLong,
     "Windows: the tag would push a path inside the set to 260 characters",
     {u"加上标签后，其中有文件的路径会超过 260 个字符，很多程序将无法打开；"
      u"请先缩短其中较深的文件夹或文件的名称",
      u"the new name would make a path inside it too long"}},
    {SetVerdict::kNewNameRefused,
     "the volume answered that the new name is invalid",
     {u"磁盘不接受新名称（可能太长）", u"the disk would not take the new name (too long for it?)"}},
    {SetVerdict::kCaseUnchanged,
     "FAT or exFAT kept the old letter case",
     {u"磁盘不能只改字母的大小写", u"the disk would not change the letter case alone"}},
    {SetVerdict::kFailed,
     "any other error of the rename",
     {u"系统报告了未知的错误", u"the rename failed"}},
};

// The situation of a refused library, said of the folder as the user gave
// it: dropped, chosen, named on the command line or the program's own.
constexpr struct {
  // Compared with == by RefusalReason; kNone's row holds only empty texts, so "not refused" and a
  // refusal without a row read alike.
  BaseRefusal key;
  // Carried only into EveryText, where it stands beside each of the row's four texts.
  std::string_view situation;
  // A Chinese sentence, Chinese advice and an English fragment, and for kInArchive and kCameraCard
  // a further one-line text; rows that give fewer texts leave the rest empty, which RefusalText
  // and RefusalLine test for.
  Refusal text;
} kRefusals[] = {
    {BaseRefusal::kNone, "not refused", {u"", u"", u""}},
    {BaseRefusal::kSystemFolder,
     "the library is a folder the system relies on",
     {u"这个文件夹是系统使用的文件夹。", u"", u"a folder the system relies on"}},
    {BaseRefusal::kUserHome,
     "the library is the user's home folder",
     {u"这个文件夹是你的用户文件夹。", u"", u"the user's home folder"}},
    {BaseRefusal::kSystemRoot,
     "the library is the root of the disk that holds the system",
     {u"这个文件夹是系统盘的根目录。", u"", u"the root of the system's disk"}},
    {BaseRefusal::kInsideSystemFolder,
     "the library lies inside a folder the system relies on",
     {u"这个文件夹位于系统使用的文件夹之内。", u"",
      u"it lies inside a folder the system relies on"}},
    {BaseRefusal::kInArchive,
     "the program was started straight from an archive",
     {u"这个文件夹是压缩软件的临时文件夹，程序关闭后它会被删除（程序是从压缩包中直接打开的）。",
      u"请先把压缩包解压到一个文件夹，再运行解压出来的程序。",
      u"the program was opened straight from an archive, in the archive program's temporary "
      u"folder: extract the archive to a folder first",
      u"程序是从压缩包中直接打开的，请先解压，再运行解压出来的程序。"}},
    {BaseRefusal::kCameraCard,
     "the library is a camera's place on its card",
     {u"这里是相机或手机存储卡上相机使用的位置（卡的根目录有 DCIM 文件夹），"
      u"重命名后相机可能找不到它的照片和视频。",
      u"请先把照片复制到电脑上的文件夹，再为复制好的文件夹加标签。",
      u"a camera's card (its root holds DCIM), where renaming would hide the pictures from the "
      u"camera: copy them to a folder first",
      u"这里是相机存储卡上相机使用的位置，请先把照片复制到电脑上。"}},
    {BaseRefusal::kHiddenFolder,
     "the library is hidden or inside a hidden folder",
     {u"这个文件夹是隐藏的，或位于隐藏的文件夹之内。", u"",
      u"a hidden folder, or one inside a hidden folder"}},
};

// Why a set kept its name without a rename being tried; KeptAsIsReason gives two empty texts for a
// key missing here.
constexpr Row<KeptAsIs> kKeptAsIsReasons[] = {
    {KeptAsIs::kUpToDate,
     "the set's name ends with the tag it would get",
     {u"标签已是最新", u"already tagged"}},
    {KeptAsIs::kHidden, "a hidden subfolder, passed over", {u"隐藏的文件夹", u"a hidden folder"}},
    {KeptAsIs::kLinked,
     "a link to a folder, passed over",
     {u"链接的文件夹", u"a link to a folder"}},
};

// kNone has no English: the command line names no journal problem then.
// The journal is what makes a run undoable; the reasons say what failed in
// those words, the advice what to do.
constexpr Row<JournalError> kJournalReasons[] = {
    {JournalError::kNone, "a journal problem without a cause", {u"无法保存撤销所需的记录", u""}},
    {JournalError::kNoStateFolder,
     "the user's state folder is unknown",
     {u"找不到保存撤销记录的文件夹", u"no folder for the rename journal"}},
    {JournalError::kInsideLibrary,
     "the journal's folder lies inside the library",
     {u"保存撤销记录的文件夹位于这个文件夹之内",
      u"the rename journal would lie inside the folder"}},
    {JournalError::kCannotMakeFolder,
     "the journal's folder cannot be created",
     {u"无法创建保存撤销记录的文件夹", u"cannot create the rename journal's folder"}},
    {JournalError::kCannotWrite,
     "the journal cannot be written",
     {u"无法写入撤销记录", u"cannot write the rename journal"}},
    {JournalError::kCannotRead,
     "the journal cannot be read",
     {u"无法读取撤销记录", u"cannot read the rename journal"}},
    {JournalError::kCannotLock,
     "the journal or the library's lock cannot be locked",
     {u"无法独占撤销记录（所在的磁盘可能不支持）", u"cannot lock the rename journal"}},
    {JournalError::kLibraryBusy, "another pass or undo holds the library", kBusyReason},
};

// The likely cause added when every rename of a pass was refused for permission, chosen by the
// library's path style; PermissionCause takes the first row, Windows, for any style not listed.
constexpr Row<PathStyle> kPermissionCauses[] = {
    {PathStyle::kWindows,
     "Windows: every rename refused for permission",
     {u"这个文件夹可能受到保护：如果开启了 Windows 安全中心的“受控制文件夹的访问”，"
      u"请在“病毒和威胁防护”>“勒索软件防护”>“允许应用通过受控制文件夹访问”中添加本程序；"
      u"安全软件的文件夹保护也可能阻止重命名。也可能当前用户没有修改它的权限。",
      u"the folder may be protected (Controlled Folder Access, a security suite) or you may "
      u"lack the rights to change it"}},
    {PathStyle::kPosix,
     "Linux: every rename refused for permission",
     {u"这个文件夹可能受到共享或系统安全设置的保护，也可能当前用户没有修改它的权限。",
      u"the folder may be protected by the share's or the system's settings, or you may lack "
      u"the rights to change it"}},
};

// The general texts. {1} to {9} mark where Fill puts values, numbered in the order the caller
// passes them, and each language may place them differently or drop one. kCliNotRestored's English
// puts {3} before {2}, kCliRefused's Chinese puts {2} before {1}, and kEveryRenameDenied's English
// uses no {1} at all. The …One rows differ from their plural rows only in English, since the
// Chinese needs no singular.
constexpr Row<Say> kTexts[] = {
    {Say::kBoxTitle, "the caption of the question and error boxes", {u"Fenmarrow", u"Fenmarrow"}},
    {Say::kDoneTitle, "the caption of the box that ends a pass or undo", {u"信息：", u"信息："}},
    {Say::kDone, "the first line of the box that ends a pass", {u"Done", u"Done"}},
    {Say::kNothingRenamed,
     "ends a box about a click or undo that changed nothing",
     {u"没有重命名任何文件夹。", u"nothing was renamed"}},
    {Say::kProgress,
     "the button and the terminal while a pass runs",
     {u"已处理 {1}/{2}", u"{1}/{2}"}},
    {Say::kNoProgramPath,
     "the program cannot tell its own path",
     {u"无法读取程序文件的路径，不知道要为哪个文件夹加标签。",
      u"cannot read the program's own path"}},
    {Say::kNoFolderPart,
     "the program's path has no folder part",
     {u"无法从程序文件的路径中得到它所在的文件夹：\n{1}",
      u"the program's path has no folder: {1}"}},
    {Say::kNotChosen,
     "the folder chooser was cancelled",
     {u"没有选择文件夹。", u"no folder chosen"}},
    {Say::kCannotRead,
     "the library cannot be entered or listed",
     {u"无法读取这个文件夹：\n{1}", u"cannot read the folder: {1}"}},
    {Say::kCannotReadShort,
     "the preview's status when the library cannot be listed",
     {u"无法读取这个文件夹。", u"cannot read the folder"}},
    {Say::kListingIncomplete,
     "the library's listing ended on an error",
     {u"读取这个文件夹时出错，可能有文件夹被遗漏了。",
      u"the folder's listing ended on an error: some sets may be missing"}},
    {Say::kEveryRenameDenied,
     "the Done box: every rename refused for permission",
     {u"没有权限重命名这里的文件夹，{1} 个文件夹未能重命名。",
      u"every rename was refused for lack of permission"}},
    {Say::kEveryRenameReadOnly,
     "the Done box: every rename met a read-only volume",
     {u"磁盘处于写保护或只读状态，{1} 个文件夹未能重命名。",
      u"every rename was refused, the disk or share is write-protected or read-only"}},
    {Say::kFailedHeader,
     "the Done box: the sets whose rename failed",
     {u"以下文件夹未能重命名（共 {1} 个）：", u"not renamed ({1}):"}},
    {Say::kKeptHeader,
     "the Done box: the sets kept on purpose",
     {u"以下文件夹保留原名（共 {1} 个）：", u"left alone on purpose ({1}):"}},
    {Say::kListedLine, "a line of the Done box's lists", {u"{1}：{2}", u"{1}: {2}"}},
    {Say::kMore, "after the first ten lines of a box's list", {u"……另有 {1} 个", u"… {1} more"}},
    {Say::kBusy,
     "a click or undo met another pass or undo over the library: {1} is \"：\\n\" and the "
     "folder, or the full stop",
     {u"另一个 Fenmarrow 窗口或命令正在重命名或撤销这个文件夹{1}\n\n"
      u"没有重命名任何文件夹。请等它完成后再试。",
      u"another pass or undo over this folder is running{1}"}},
    {Say::kJournalProblem,
     "the journal failed: the reason and its file",
     {u"{1}：\n{2}", u"{1}: {2}"}},
    {Say::kJournalProblemNoFile, "the journal failed where it has no file", {u"{1}。", u"{1}"}},
    {Say::kJournalAdvice,
     "what the user can do about the journal",
     {u"每次重命名都要先记录下来，才能撤销。请确认磁盘还有空间、这个位置可以写入，然后再试。",
      u"every rename is recorded first so that it can be undone: make sure the disk has room "
      u"and the place can be written, then try again"}},
    {Say::kRenamedSome,
     "the journal failed part way through a pass",
     {u"已重命名 {1} 个文件夹，其余的没有重命名。", u"{1} renamed, the rest not"}},
    {Say::kNotAsShownHeader,
     "after a pass from the preview: sets named otherwise than shown",
     {u"以下文件夹的新名称与预览中的不同（共 {1} 个）：", u"named otherwise than shown ({1}):"}},
    {Say::kNotAsShownLine,
     "a set named otherwise than the preview showed",
     {u"{1} → {2}（预览中为 {3}）", u"{1} → {2} (shown as {3})"}},
    {Say::kUndid,
     "the undo box: the run undone, by its time",
     {u"撤销的是 {1} 的执行。", u"pass of {1}"}},
    {Say::kUndidPassingOver,
     "the undo box: an older run undone, later ones renamed nothing",
     {u"撤销的是 {1} 的执行；之后的 {2} 次执行没有重命名任何文件夹，已略过。",
      u"pass of {1}, {2} later passed over"}},
    {Say::kRestored,
     "the undo box: folders given back their names",
     {u"已恢复 {1} 个文件夹的原名。", u"{1} restored"}},
    {Say::kRestoredNone,
     "the undo box: no folder given back its name",
     {u"没有恢复任何文件夹的原名。", u"nothing restored"}},
    {Say::kUndoStoppedOnJournal,
     "the undo box: the journal failed part way",
     {u"其余的没有恢复。", u"the rest was not restored"}},
    {Say::kNotRestoredHeader,
     "the undo box: the folders it left alone",
     {u"以下文件夹没有恢复原名（共 {1} 个）：", u"not restored ({1}):"}},
    {Say::kNotRestoredLine,
     "a folder undo left alone",
     {u"{1}（原名 {2}）：{3}", u"{1} (was {2}): {3}"}},
    {Say::kNothingToUndo,
     "the undo box: no run to undo",
     {u"没有可撤销的重命名。", u"nothing to undo"}},
    {Say::kTipCounted,
     "the button's tip once the sets are counted",
     {u"为 {1} 中的 {2} 个文件夹加标签", u"tag the {2} folders in {1}"}},
    {Say::kTipCounting,
     "the button's tip before the sets are counted",
     {u"为 {1} 中的文件夹加标签", u"tag the folders in {1}"}},
    {Say::kTipNoSets,
     "the button's tip where no folder would be tagged",
     {u"{1} 中没有要加标签的文件夹", u"no folder to tag in {1}"}},
    {Say::kTipUndo,
     "the tip after a pass that renamed something",
     {u"按 Ctrl+Z 可撤销这次重命名", u"Ctrl+Z undoes this pass"}},
    {Say::kMenuUndo,
     "the system menu and the context menus",
     {u"撤销上次重命名(&U)", u"&Undo the last pass"}},
    {Say::kMenuPreview, "the system menu and the context menus", {u"预览(&P)…", u"&Preview…"}},
    {Say::kChooserTitle,
     "Linux: the folder chooser",
     {u"选择要加标签的文件夹（其中的每个子文件夹是一组图片）",
      u"Choose the folder whose subfolders are picture sets"}},
    {Say::kUnexpectedError,
     "the last words of a program that met an exception",
     {u"程序遇到意外错误，已停止。", u"The program met an unexpected error and stopped."}},
    {Say::kAskPreviewHint,
     "the old-style question box, which has no preview button",
     {u"（要先查看预览，请选择“否”，再按 Ctrl+P。）",
      u"(For the preview, choose No, then Ctrl+P.)"}},
    {Say::kPreviewTotals,
     "the preview's line below the list",
     {u"将重命名 {1} 个，标签已是最新 {2} 个，不重命名 {3} 个；共 {4} 张图片、{5} 个视频，{6}",
      u"{1} to rename, {2} already tagged, {3} left alone; {4} pictures, {5} videos, {6}"}},
    {Say::kPreviewReading,
     "the preview's status while it reads",
     {u"正在读取 {1}/{2}", u"{1}/{2}"}},
    {Say::kPreviewRead, "the preview's status once read", {u"已读取 {1} 个文件夹", u"{1} read"}},
    {Say::kPreviewCopied,
     "the preview's status after Ctrl+C",
     {u"已复制 {1} 行到剪贴板", u"{1} copied"}},
    {Say::kPreviewNotCopied,
     "the preview's status when the clipboard is held",
     {u"剪贴板正被其他程序使用，没有复制，请稍后再试。", u"the clipboard is busy"}},
    {Say::kMediaNoneOfOne,
     "the question: the only set to tag holds no picture or video",
     {u"要加标签的只有 1 个文件夹，其中没有图片或视频。",
      u"the one folder to tag holds no picture or video"}},
    {Say::kMediaNoneOfMany,
     "the question: none of the sets to tag holds a picture or video",
     {u"要加标签的 {1} 个文件夹都不含图片或视频。",
      u"none of the {1} folders to tag holds a picture or a video"}},
    {Say::kMediaFewOfMany,
     "the question: few of the sets to tag hold a picture or video",
     {u"要加标签的 {1} 个文件夹中，只有 {2} 个含有图片或视频。",
      u"only {2} of the {1} folders to tag hold a picture or a video"}},
    {Say::kMediaOneOfMany,
     "the question: one of the sets to tag holds a picture or video",
     {u"要加标签的 {1} 个文件夹中，只有 1 个含有图片或视频。",
      u"only 1 of the {1} folders to tag holds a picture or a video"}},
    {Say::kAskOne,
     "the question's end with one set to tag, which the sentence before named",
     {u"仍要为它加标签吗？", u""}},
    {Say::kAskOneInPlace,
     "the question's end with one set to tag in the user's own folder",
     {u"仍要为其中的 1 个文件夹加标签吗？", u""}},
    {Say::kAskMany,
     "the question's end with several sets to tag",
     {u"仍要为这 {1} 个文件夹加标签吗？", u""}},
    {Say::kDesktop,
     "the question: the library is the user's Desktop",
     {u"这个文件夹是你的桌面。", u"this folder is your desktop"}},
    {Say::kDownloads,
     "the question: the library is the user's Downloads",
     {u"这个文件夹是你的“下载”文件夹。", u"this folder is your Downloads"}},
    {Say::kDocuments,
     "the question: the library is the user's Documents",
     {u"这个文件夹是你的“文档”文件夹。", u"this folder is your Documents"}},
    {Say::kTaggedAnyway,
     "--tag: it tagged what the window would have asked about",
     {u"fenmarrow: {1}已全部加上标签。\n", u"fenmarrow: {1}; tagging them all the same\n"}},
    {Say::kLineRenamed, "--dry-run, --tag: a set renamed", {u"{1} → {2}\n", u"{1} → {2}\n"}},
    {Say::kLineUpToDate,
     "--dry-run, --tag: a set that carries its fresh tag",
     {u"{1}（标签已是最新）\n", u"{1} (already tagged)\n"}},
    {Say::kLineFailed,
     "--dry-run, --tag: a set not renamed",
     {u"{1}（未能重命名：{2}）\n", u"{1} (left alone: {2})\n"}},
    {Say::kLineKept,
     "--dry-run, --tag: a set kept on purpose",
     {u"{1}（保留原名：{2}）\n", u"{1} (left alone: {2})\n"}},
    {Say::kSummaryTag,
     "--tag: the summary",
     {u"共 {1} 个文件夹：重命名了 {2} 个，标签已是最新 {3} 个，未重命名 {4} 个。\n",
      u"{1} sets: {2} renamed, {3} already tagged, {4} left alone.\n"}},
    {Say::kSummaryTagOne,
     "--tag: the summary of one set",
     {u"共 {1} 个文件夹：重命名了 {2} 个，标签已是最新 {3} 个，未重命名 {4} 个。\n",
      u"{1} set: {2} renamed, {3} already tagged, {4} left alone.\n"}},
    {Say::kSummaryDryRun,
     "--dry-run: the summary",
     {u"共 {1} 个文件夹：将重命名 {2} 个，标签已是最新 {3} 个，不重命名 {4} 个。"
      u"这次没有重命名任何文件夹。\n",
      u"{1} sets: {2} to rename, {3} already tagged, {4} left alone; nothing was renamed.\n"}},
    {Say::kSummaryDryRunOne,
     "--dry-run: the summary of one set",
     {u"共 {1} 个文件夹：将重命名 {2} 个，标签已是最新 {3} 个，不重命名 {4} 个。"
      u"这次没有重命名任何文件夹。\n",
      u"{1} set: {2} to rename, {3} already tagged, {4} left alone; nothing was renamed.\n"}},
    {Say::kCliBusy,
     "the command line met another pass or undo over the library",
     {u"fenmarrow: 另一个 Fenmarrow 窗口或命令正在重命名或撤销这个文件夹，"
      u"没有重命名任何文件夹：{1}\n",
      u"fenmarrow: another pass or undo over this folder is running, nothing renamed: {1}\n"}},
    {Say::kCliRefused,
     "the command line's library was refused",
     {u"fenmarrow: {2}：{1}\n", u"fenmarrow: refused for safety, {1}: {2}\n"}},
    {Say::kCliCannotRead,
     "the command line's library cannot be read",
     {u"fenmarrow: 无法读取这个文件夹：{1}\n", u"fenmarrow: cannot read the folder: {1}\n"}},
    {Say::kCliNoSuchFolder,
     "the command line names a folder that is not there",
     {u"fenmarrow: 找不到这个文件夹：{1}\n", u"fenmarrow: no such folder: {1}\n"}},
    {Say::kCliJournalStopped,
     "--tag: the journal failed, so the pass stopped",
     {u"fenmarrow: {1}，没有再重命名任何文件夹：{2}\n",
      u"fenmarrow: {1}, nothing more renamed: {2}\n"}},
    {Say::kCliJournal,
     "--undo: the journal failed",
     {u"fenmarrow: {1}：{2}\n", u"fenmarrow: {1}: {2}\n"}},
    {Say::kCliListingIncomplete,
     "the command line's library listing ended on an error",
     {u"fenmarrow: 读取这个文件夹时出错，可能有文件夹被遗漏了。\n",
      u"fenmarrow: the folder's listing ended on an error: some sets may be missing\n"}},
    {Say::kCliEveryRenameDenied,
     "--tag: every rename refused for permission",
     {u"fenmarrow: 没有权限重命名这里的文件夹。{1}\n",
      u"fenmarrow: every rename was refused for lack of permission: {1}\n"}},
    {Say::kCliEveryRenameReadOnly,
     "--tag: every rename met a read-only volume",
     {u"fenmarrow: 磁盘处于写保护或只读状态。{1}\n",
      u"fenmarrow: every rename was refused, the disk or share is write-protected or "
      u"read-only: {1}\n"}},
    {Say::kCliNothingToUndo,
     "--undo: no run to undo",
     {u"没有可撤销的重命名：{1}\n", u"nothing to undo in {1}\n"}},
    {Say::kCliPassedOver,
     "--undo: later runs that renamed nothing were passed over",
     {u"之后的 {1} 次执行没有重命名任何文件夹，已略过。\n",
      u"{1} later passes renamed nothing and were passed over\n"}},
    {Say::kCliPassedOverOne,
     "--undo: a later run that renamed nothing was passed over",
     {u"之后的 {1} 次执行没有重命名任何文件夹，已略过。\n",
      u"{1} later pass renamed nothing and was passed over\n"}},
    {Say::kCliNotRestored,
     "--undo: a folder left alone",
     {u"{1}（未能恢复原名 {2}：{3}）\n", u"{1} (left alone: {3}; was {2})\n"}},
    {Say::kCliUndoSummary,
     "--undo: the summary",
     {u"已恢复 {1} 个，未能恢复 {2} 个（撤销的是 {3} 的执行）。\n",
      u"{1} restored, {2} left alone (pass of {3}).\n"}},
    {Say::kCliStopped,
     "--tag or --undo stopped from outside: Ctrl+C, Ctrl+Break or the console closed",
     {u"fenmarrow: 已停止，其余的文件夹没有重命名。\n",
      u"fenmarrow: stopped: the remaining sets were left as they were\n"}},
    {Say::kMenuCounting,
     "the system menu: the dialog of the formats counted beyond the default",
     {u"计数设置…", u"Counting…"}},
    {Say::kMenuExplorer,
     "the system menu: Explorer's right-click menu, checked while it is on",
     {u"加入资源管理器右键菜单(&E)", u"In &Explorer's menu"}},
    {Say::kExplorerVerb,
     "Explorer's right-click menu on a folder and inside one",
     {u"用 Fenmarrow 为子文件夹加标签(&G)", u"Ta&g the subfolders with Fenmarrow"}},
    {Say::kExplorerTitle,
     "the caption of the boxes about Explorer's menu",
     {u"资源管理器右键菜单", u"Explorer's menu"}},
    {Say::kExplorerRefused,
     "the window: the registry refused a change of Explorer's menu",
     {u"无法更改资源管理器右键菜单：注册表拒绝写入 HKCU\\{1}。\n\n{2}",
      u"cannot change Explorer's menu: the registry refused HKCU\\{1}: {2}"}},
    {Say::kExplorerNoProgramPath,
     "the window: Explorer's menu cannot name a program without a path",
     {u"无法读取程序文件的路径，不能加入资源管理器右键菜单。",
      u"cannot read the program's own path for Explorer's menu"}},
    {Say::kExplorerMoved,
     "the window started elsewhere: Explorer's menu names a program that is gone",
     {u"资源管理器右键菜单中的 Fenmarrow 指向：\n{1}\n那里已没有这个程序。\n\n"
      u"要让右键菜单改为打开这个程序吗？\n{2}",
      u"Explorer's menu names {1}, which is gone; point it at {2}?"}},
    {Say::kCliExplorerAdded,
     "--register: the item is in Explorer's menu",
     {u"已加入资源管理器右键菜单。\n", u"added to Explorer's menu\n"}},
    {Say::kCliExplorerRemoved,
     "--unregister: the item is gone from Explorer's menu",
     {u"已从资源管理器右键菜单移除。\n", u"removed from Explorer's menu\n"}},
    {Say::kCliExplorerRefused,
     "--register or --unregister: the registry refused",
     {u"fenmarrow: 注册表拒绝写入 HKCU\\{1}：{2}\n",
      u"fenmarrow: the registry refused HKCU\\{1}: {2}\n"}},
    {Say::kCliExplorerNoProgramPath,
     "--register: the program cannot tell its own path",
     {u"fenmarrow: 无法读取程序文件的路径，没有加入资源管理器右键菜单。\n",
      u"fenmarrow: cannot read the program's own path, Explorer's menu unchanged\n"}},
    {Say::kCliExplorerNoRegistry,
     "Linux: --register or --unregister, which only Windows has",
     {u"fenmarrow: 只有 Windows 有资源管理器右键菜单；文件管理器的“打开方式”中已有本程序。\n",
      u"fenmarrow: Explorer's menu exists on Windows only; file managers offer the program "
      u"under \"Open with\"\n"}},
    {Say::kCountingTitle,
     "the caption of the counting dialog and of its boxes",
     {u"计数设置", u"Counting"}},
    {Say::kCountingIntro,
     "the counting dialog: the line above its checkboxes",
     {u"除默认格式外，另计以下格式（写入 fenmarrow.ini）：",
      u"Count these formats too (written to fenmarrow.ini):"}},
    {Say::kCountingOk, "the counting dialog's buttons", {u"确定", u"OK"}},
    {Say::kCountingCancel, "the counting dialog's buttons", {u"取消", u"Cancel"}},
    {Say::kCountingNoPlace,
     "the counting dialog: no place for the settings file",
     {u"找不到保存设置文件的位置，设置未改动。", u"no place for the settings file"}},
    {Say::kCountingNotSaved,
     "the counting dialog: the settings file cannot be written",
     {u"无法写入设置文件：\n{1}\n\n设置未改动。", u"cannot write the settings file: {1}"}},
    {Say::kGroupHeic,
     "the counting dialog's checkboxes",
     {u"&HEIC/HEIF（苹果手机的图片）", u"&HEIC/HEIF (iPhone pictures)"}},
    {Say::kGroupAvif, "the counting dialog's checkboxes", {u"&AVIF", u"&AVIF"}},
    {Say::kGroupJpegXl, "the counting dialog's checkboxes", {u"&JPEG XL", u"&JPEG XL"}},
    {Say::kGroupJfif, "the counting dialog's checkboxes", {u"J&FIF", u"J&FIF"}},
    {Say::kGroupRaw,
     "the counting dialog's checkboxes",
     {u"相机 &RAW（CR2 CR3 NEF ARW DNG RAF ORF RW2）",
      u"Camera &RAW (CR2 CR3 NEF ARW DNG RAF ORF RW2)"}},
    {Say::kGroupVideos,
     "the counting dialog's checkboxes",
     {u"视频 &M4V 3GP MTS M2TS", u"Videos &M4V 3GP MTS M2TS"}},
    {Say::kExtraFormats,
     "the preview, --dry-run and the box: the formats counted beyond the default",
     {u"另计格式：{1}", u"extra formats counted: {1}"}},
    {Say::kExtraPictures, "the formats counted beyond the default", {u"图片 {1}", u"pictures {1}"}},
    {Say::kExtraVideos, "the formats counted beyond the default", {u"视频 {1}", u"videos {1}"}},
    {Say::kSettingsSetAside,
     "a settings file set aside whole",
     {u"设置文件 {1} 无法读取（{2}），这次按默认规则计数，文件未改动。",
      u"{1}: {2}; set aside, counting by the default rule"}},
    {Say::kSettingsSetAsideAtLine,
     "a settings file set aside for one line",
     {u"设置文件 {1} 第 {2} 行无法读取（{3}），这次按默认规则计数，文件未改动。",
      u"{1} line {2}: {3}; set aside, counting by the default rule"}},
    {Say::kSettingsUnreadable,
     "why a settings file was set aside: it cannot be read",
     {u"无法读取这个文件", u"cannot be read"}},
    {Say::kSettingsNotUtf8,
     "why a settings file was set aside: no UTF-8 text",
     {u"不是 UTF-8 文本", u"not UTF-8 text"}},
    {Say::kSettingsNotASetting,
     "why a settings file was set aside: a line that is no setting",
     {u"不是设置：“{1}”", u"not a setting: \"{1}\""}},
    {Say::kSettingsUnknownKey,
     "why a settings file was set aside: an unknown key",
     {u"未知的设置“{1}”", u"unknown key \"{1}\""}},
    {Say::kSettingsNotAnExtension,
     "why a settings file was set aside: a word that is no extension",
     {u"“{1}”不是扩展名", u"not an extension: \"{1}\""}},
    {Say::kSettingsBothKinds,
     "why a settings file was set aside: an extension both a picture and a video",
     {u"“{1}”不能既算图片又算视频", u"\"{1}\" cannot count both as a picture and as a video"}},
};

// Linear scan in table order, returning the text of the first row whose key equals key, or
// otherwise when none does. The array size comes from the parameter's type, so a row added to a
// table is found with no other change.
template <typename Key, std::size_t kSize>
Reason Find(const Row<Key> (&rows)[kSize], Key key, Reason otherwise) {
  for (const Row<Key>& row : rows) {
    if (row.key == key) return row.text;
  }
  // Reached for a key with no row, such as an enum value added without a matching table entry.
  return otherwise;
}

// Appends two TextRows per table row, Chinese then English, both under the row's situation; empty
// texts are kept, so the list grows by exactly twice the table's row count.
template <typename Key, std::size_t kSize>
void AddRows(std::vector<TextRow>& to, const Row<Key> (&rows)[kSize]) {
  for (const Row<Key>& row : rows) {
    to.push_back({row.situation, row.text.chinese});
    to.push_back({row.situation, row.text.english});
  }
}

}  // namespace

// kDone's row gives two empty texts. A row appended after kFailed would become the fallback for
// every verdict the table does not list.
Reason RenameReason(SetVerdict verdict) {
  // kFailed, the last row, for a verdict the table lacks.
  return Find(kRenameReasons, verdict, std::end(kRenameReasons)[-1].text);
}

// Only kSystemFolder counts, the one verdict whose situation in kRenameReasons says it was kept on
// purpose; every other verdict, kDone included, gives false.
bool KeptOnPurpose(SetVerdict verdict) { return verdict == SetVerdict::kSystemFolder; }

// The same scan as Find, written out because kRefusals has its own row type rather than a Row.
Refusal RefusalReason(BaseRefusal why) {
  // Table order; the first row with the key wins.
  for (const auto& row : kRefusals) {
    if (row.key == why) return row.text;
  }
  // A value-initialized Refusal, all of whose texts are empty, just like kNone's row.
  return {};
}

// The Chinese box sentence for a refused library: the row's sentence, then 为了安全，, then the Chinese
// of kNothingRenamed, then the advice. No separators are added, since each part ends with its own
// punctuation. For kSystemRoot, whose advice is empty, the result is its root-disk sentence
// followed by 为了安全，没有重命名任何文件夹。
std::u16string RefusalText(BaseRefusal why) {
  const Refusal refusal = RefusalReason(why);
  // kNone and refusals without a row have no sentence, and give empty text rather than the safety
  // phrase standing alone.
  if (refusal.chinese.empty()) return u"";
  // kNothingRenamed is looked up on each call; its Chinese ends with a full stop, so the advice
  // that follows reads as a new sentence.
  return std::u16string(refusal.chinese) + u"为了安全，" +
         std::u16string(Text(Say::kNothingRenamed).chinese) + std::u16string(refusal.advice);
}

// The refusal as one Chinese line, without the safety phrase that RefusalText adds.
std::u16string RefusalLine(BaseRefusal why) {
  const Refusal refusal = RefusalReason(why);
  // Only kInArchive and kCameraCard give a line of their own, shorter than their sentence and
  // advice together.
  if (!refusal.line.empty()) return std::u16string(refusal.line);
  // Every other row has empty advice, so this is its sentence alone; kNone gives empty text.
  return std::u16string(refusal.chinese) + std::u16string(refusal.advice);
}

// Two empty texts for a key that kKeptAsIsReasons lacks.
Reason KeptAsIsReason(KeptAsIs why) { return Find(kKeptAsIsReasons, why, {u"", u""}); }

// An error missing from the table reads as the first row, kNone, which has a Chinese phrase and an
// empty English, so kNone must stay first.
Reason JournalReason(JournalError error) {
  return Find(kJournalReasons, error, kJournalReasons[0].text);
}

// Falls back to the first row, the Windows cause.
Reason PermissionCause(PathStyle style) {
  return Find(kPermissionCauses, style, kPermissionCauses[0].text);
}

// Scans the whole table at worst on every call; a Say without a row gives two empty texts, which
// Fill turns into an empty string.
Reason Text(Say what) { return Find(kTexts, what, {u"", u""}); }

// Replaces each {n}, n from 1 to 9, with the nth value in one left-to-right pass over pattern.
// Inserted values are not scanned again, so a value that itself contains {1} stays as it is. For
// example, Fill(u"{1}/{2}", {u"3", u"10"}) gives 3/10.
std::u16string Fill(std::u16string_view pattern,
                    std::initializer_list<std::u16string_view> values) {
  std::u16string text;
  // A first guess at the size: values longer than the three-character marks they replace make the
  // string grow past it.
  text.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A mark is exactly a brace, one digit from 1 to 9 and a brace. {0}, {10} and a {1 cut off at
    // the pattern's end fail this test and are copied as they stand. The bound i + 2 < size keeps
    // the read of pattern[i + 2] inside the pattern.
    if (pattern[i] == u'{' && i + 2 < pattern.size() && pattern[i + 2] == u'}' &&
        pattern[i + 1] >= u'1' && pattern[i + 1] <= u'9') {
      // Zero-based index into values: {1} gives 0, {9} gives 8.
      const std::size_t at = static_cast<std::size_t>(pattern[i + 1] - u'1');
      // With fewer values than the mark asks for, the mark is copied unchanged, so Fill(u"{1}:
      // {3}", {u"a"}) gives a: {3}.
      if (at < values.size()) {
        // An initializer_list is a contiguous array, so begin() + at reaches the value at that
        // index.
        text += *(values.begin() + at);
        // Together with the loop's own ++i, this steps past all three characters of the mark.
        i += 2;
        continue;
      }
    }
    // Every other code unit is copied one at a time; UTF-16 surrogate halves are never braces or
    // digits, so characters outside the basic plane pass through whole.
    text += pattern[i];
  }
  // An empty pattern gives an empty string, whatever the values.
  return text;
}

// Lists each text held here and beside the drawing code, every one paired with its situation and
// each language as a separate entry. Empty texts are listed too, and a text used twice, such as
// the caption Fenmarrow, appears as often as it is defined.
std::vector<TextRow> EveryText() {
  std::vector<TextRow> rows;
  // The five Row tables give two entries per row: kRenameReasons' 19 rows give 38,
  // kKeptAsIsReasons' 3 give 6, kJournalReasons' 8 give 16 and kPermissionCauses' 2 give 4.
  AddRows(rows, kRenameReasons);
  AddRows(rows, kKeptAsIsReasons);
  AddRows(rows, kJournalReasons);
  AddRows(rows, kPermissionCauses);
  AddRows(rows, kTexts);
  // kRefusals has its own row type, so its four texts go in by hand: its 8 rows make 32 entries,
  // most of the advice and line entries empty.
  for (const auto& row : kRefusals) {
    rows.push_back({row.situation, row.text.chinese});
    rows.push_back({row.situation, row.text.advice});
    rows.push_back({row.situation, row.text.english});
    rows.push_back({row.situation, row.text.line});
  }
  // The texts that stay constants beside the code that draws them.
  for (const TextRow& fixed : std::initializer_list<TextRow>{
           {"the main window's button", kButtonText},
           {"the main window's title label", kTitleText},
           {"the main window's credit label", kCreditText},
           {"the caption of the box that ends a pass or undo", kBoxCaption},
           {"the caption of the question and error boxes", kProgramCaption},
           {"the preview window's caption", kPreviewCaption},
           {"the preview's button that runs the pass", kPreviewRunText},
           {"the question's buttons", kAskYesLabel},
           {"the question's buttons", kAskNoLabel},
           {"the question's buttons", kAskPreviewLabel},
           {"the box log: the answer to the question", kAnswerLogCaption},
       }) {
    // These constants come from the included window and preview headers; their situation is
    // written here because no table row carries one.
    rows.push_back(fixed);
  }
  // One entry per preview column title, all under the same situation.
  for (const PreviewColumn column : kPreviewColumns) {
    rows.push_back({"the preview's column headings", ColumnTitle(column)});
  }
  // kWriteProtectCause holds a Chinese and an English text like a Reason, and each goes in as its
  // own entry.
  rows.push_back(
      {"every rename met a read-only volume: what it may be", kWriteProtectCause.chinese});
  rows.push_back(
      {"every rename met a read-only volume: what it may be", kWriteProtectCause.english});
  return rows;
}

}  // namespace fenmarrow
