// Every text the program shows or prints, in both languages it speaks: the
// Chinese of the window, its boxes, the preview and the command line of a
// Chinese user, and the English of every other command line. Each row names
// the situation that shows it, so that a text can be read where it is met
// and the same thing always has the same name. Texts with a place for a
// name or a number hold "{1}", "{2}", … (Fill).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "journal/rename_journal.h"
#include "safety/system_folders.h"
#include "tagging/set_verdict.h"

namespace fenmarrow {

// The language a text is wanted in. The window speaks Chinese; the command
// line speaks the user's language (user_language.h).
enum class Language { kChinese, kEnglish };

struct Reason {
  std::u16string_view chinese;
  std::u16string_view english;

  // {u"没有权限", u"access denied"}.In(kEnglish) → u"access denied".
  std::u16string_view In(Language language) const {
    return language == Language::kChinese ? chinese : english;
  }
};

// Why a set kept its name. kTargetExists → {u"已有同名的文件或文件夹",
// u"a file or folder already has the new name"}; kDone → {u"", u""}.
Reason RenameReason(SetVerdict verdict);

// Whether a set kept its name on purpose (a folder the system relies on),
// rather than because its rename failed or could not be made safely.
// kSystemFolder → true; kAccessDenied → false.
bool KeptOnPurpose(SetVerdict verdict);

// Why a library was refused whole: the situation in one sentence, what the
// user can do about it (u"" when there is nothing), and the reason the
// English command line names, and where the first two would not fit the
// preview's one-line status, a shorter line for it. kUserHome →
// {u"这个文件夹是你的用户文件夹。", u"", u"the user's home folder", u""}.
struct Refusal {
  std::u16string_view chinese;
  std::u16string_view advice;
  std::u16string_view english;
  std::u16string_view line = u"";  // u"": the sentence and the advice fit
};

// The preview's one-line status for a refused library: kCameraCard →
// u"这里是相机存储卡上相机使用的位置，请先把照片复制到电脑上。"
std::u16string RefusalLine(BaseRefusal why);
Refusal RefusalReason(BaseRefusal why);

// The box's whole text for a refused library: kUserHome →
// u"这个文件夹是你的用户文件夹。为了安全，没有重命名任何文件夹。"; kNone → u"".
std::u16string RefusalText(BaseRefusal why);

// What went wrong with the rename journal. kCannotWrite →
// {u"无法写入重命名记录", u"cannot write the rename journal"}.
Reason JournalReason(JournalError error);

// Why the preview shows a folder that keeps its name though the pass would
// not call it left alone: it carries its fresh tag already, or the pass
// passes over it without a word, as no picture set.
enum class KeptAsIs {
  kUpToDate,  // its name ends with the very tag it would get
  kHidden,    // hidden (a dot name on Linux, the hidden or system mark on Windows)
  kLinked,    // a link or junction to a folder
};

// kUpToDate → {u"标签已是最新", u"already tagged"}; kLinked → {u"链接的文件夹",
// u"a link to a folder"}.
Reason KeptAsIsReason(KeptAsIs why);

// Another window or program runs a pass or an undo over the library.
inline constexpr Reason kBusyReason = {u"另一个 Fenmarrow 窗口或命令正在重命名或撤销这个文件夹",
                                       u"another pass or undo over this folder is running"};

// What may have refused every rename of a pass for permission, on the
// platform that runs it: Windows names Controlled Folder Access, Linux a
// share's or the system's protection; both, missing rights.
Reason PermissionCause(PathStyle style);

// Every rename of a pass was refused because the volume takes no change:
// what it may be, and what the user can do.
inline constexpr Reason kWriteProtectCause = {
    u"如果是存储卡，请把它侧面的写保护开关拨到解锁的位置；光盘上的文件夹无法重命名；"
    u"共享的文件夹可能被设为只读。",
    u"a memory card's lock switch, a CD, or a disk or share that is mounted or shared "
    u"read-only"};

// The fixed texts, each shown in one situation (the table in reasons.cpp
// says which).
enum class Say {
  kBoxTitle,              // the caption of the question and error boxes
  kDoneTitle,             // the caption of the box that ends a pass or undo
  kDone,                  // the first line of that box
  kNothingRenamed,        // ends a box about a click or undo that changed nothing
  kProgress,              // the button and the terminal while a pass runs: {1}/{2}
  kNoProgramPath,         // the program cannot tell its own path
  kNoFolderPart,          // the program's path has no folder: {1} the path
  kNotChosen,             // the folder chooser was cancelled
  kCannotRead,            // the library cannot be read: {1} the folder
  kCannotReadShort,       // the same, in the preview's one-line status
  kListingIncomplete,     // the library's listing ended on an error
  kEveryRenameDenied,     // every rename refused for permission: {1} sets
  kEveryRenameReadOnly,   // every rename met a read-only volume: {1} sets
  kFailedHeader,          // the box's list of sets that could not be renamed: {1} sets
  kKeptHeader,            // the box's list of sets kept on purpose: {1} sets
  kListedLine,            // a line of those lists: {1} name, {2} reason
  kMore,                  // after the first ten lines: {1} more
  kBusy,                  // a click or undo met another over the library: {1} folder
  kJournalProblem,        // the journal failed: {1} reason, {2} its file
  kJournalProblemNoFile,  // the journal failed where it has no file: {1} reason
  kJournalAdvice,         // what the user can do about the journal
  kRenamedSome,           // the journal failed part way: {1} renamed
  kNotAsShownHeader,      // after a pass from the preview: {1} sets named otherwise
  kNotAsShownLine,        // {1} name, {2} given, {3} shown
  kUndid,                 // undo took back the pass of {1} (its time)
  kUndidPassingOver,      // the same, passing over {2} later runs that renamed nothing
  kRestored,              // undo restored {1} folders
  kRestoredNone,          // undo restored none
  kUndoStoppedOnJournal,  // the journal failed during an undo
  kNotRestoredHeader,     // undo's list of folders it left alone: {1}
  kNotRestoredLine,       // {1} name, {2} old name, {3} reason
  kNothingToUndo,         // no pass to undo
  kTipCounted,            // the button's tip: tags {2} sets in {1}
  kTipCounting,           // the button's tip before the count: {1} folder
  kTipNoSets,             // the button's tip where there is no set: {1} folder
  kTipUndo,               // the tip's line after a pass that renamed something
  kMenuUndo,              // the system menu and the context menus: undo
  kMenuPreview,           // the same: the preview
  kChooserTitle,          // the Linux folder chooser
  kUnexpectedError,       // the last words of a program that met an exception
  kAskPreviewHint,        // the old-style question box: how to reach the preview
  kPreviewTotals,         // the preview's totals: {1} to rename, {2} up to date,
                          // {3} not renamed, {4} pictures, {5} videos, {6} size
  kPreviewReading,        // {1}/{2} read
  kPreviewRead,           // {1} read
  kPreviewCopied,         // {1} rows copied
  kPreviewNotCopied,      // the clipboard is held
  kMediaNoneOfOne,        // the question: the one set to tag holds nothing
  kMediaNoneOfMany,       // none of {1} sets to tag holds anything
  kMediaFewOfMany,        // only {2} of {1} sets to tag hold something
  kMediaOneOfMany,        // only one of {1} sets to tag holds something
  kAskOne,                // the question's end with one set to tag, just named
  kAskOneInPlace,         // the same after naming only the user's folder
  kAskMany,               // the question's end with {1} sets to tag
  kDesktop,               // the library is the user's Desktop
  kDownloads,             // … Downloads
  kDocuments,             // … Documents
  kTaggedAnyway,          // --tag says it tagged what the window would ask about: {1}
  kLineRenamed,           // a set line: {1} old → {2} new
  kLineUpToDate,          // {1} carries its fresh tag
  kLineFailed,            // {1} was not renamed: {2} reason
  kLineKept,              // {1} kept on purpose: {2} reason
  kSummaryTag,            // --tag: {1} sets, {2} renamed, {3} up to date, {4} not renamed
  kSummaryTagOne,         // the same for one set
  kSummaryDryRun,         // --dry-run, in the same order
  kSummaryDryRunOne,      // the same for one set
  kCliBusy,               // {1} folder
  kCliRefused,            // {1} reason (Chinese: RefusalText), {2} folder
  kCliCannotRead,         // {1} folder
  kCliNoSuchFolder,       // {1} folder
  kCliJournalStopped,     // {1} reason, {2} journal file
  kCliJournal,            // undo: {1} reason, {2} journal file
  kCliListingIncomplete,
  kCliEveryRenameDenied,    // {1} cause
  kCliEveryRenameReadOnly,  // {1} cause
  kCliNothingToUndo,        // {1} folder
  kCliPassedOver,           // {1} later runs that renamed nothing
  kCliPassedOverOne,
  kCliNotRestored,  // {1} name, {2} old name, {3} reason
  kCliUndoSummary,  // {1} restored, {2} left alone, {3} the pass's time
  kCliStopped,
  kMenuCounting,            // the system menu: the counting settings dialog
  kMenuExplorer,            // the system menu: Explorer's menu on or off, checked when on
  kExplorerVerb,            // Explorer's own menu, on a folder and inside one
  kExplorerTitle,           // the caption of the boxes about Explorer's menu
  kExplorerRefused,         // the registry refused: {1} the key, {2} the system's words
  kExplorerNoProgramPath,   // the menu cannot be pointed at a program without a path
  kExplorerMoved,           // the menu names {1}, which is gone; point it at {2}?
  kCliExplorerAdded,        // --register done
  kCliExplorerRemoved,      // --unregister done
  kCliExplorerRefused,      // {1} the key, {2} the system's words
  kCliExplorerNoProgramPath,
  kCliExplorerNoRegistry,   // Linux has no Explorer
  kCountingTitle,           // the counting dialog's caption, and its boxes'
  kCountingIntro,           // the line above its checkboxes
  kCountingOk,              // its buttons
  kCountingCancel,
  kCountingNoPlace,         // no place for the settings file
  kCountingNotSaved,        // {1} the file that could not be written
  kGroupHeic,               // the dialog's checkboxes, a group of formats each
  kGroupAvif,
  kGroupJpegXl,
  kGroupJfif,
  kGroupRaw,
  kGroupVideos,
  kExtraFormats,            // the preview, --dry-run and the box: {1} pictures; videos
  kExtraPictures,           // {1} the extensions
  kExtraVideos,             // {1} the extensions
  kSettingsSetAside,        // {1} the file, {2} why
  kSettingsSetAsideAtLine,  // {1} the file, {2} the line, {3} why
  kSettingsUnreadable,      // why a settings file was set aside
  kSettingsNotUtf8,
  kSettingsNotASetting,     // {1} the line
  kSettingsUnknownKey,      // {1} the key
  kSettingsNotAnExtension,  // {1} the word
  kSettingsBothKinds,       // {1} the extension
};
Reason Text(Say what);

// `pattern` with "{1}" … "{9}" replaced by `values`, in one pass (a value
// that holds "{2}" stays as it is). (u"已处理 {1}/{2}", {u"12", u"120"}) →
// u"已处理 12/120".
std::u16string Fill(std::u16string_view pattern, std::initializer_list<std::u16string_view> values);

// Every text of the tables above, with the situation that shows it; for
// the tests that read them as a user would.
struct TextRow {
  std::string_view situation;
  std::u16string_view text;
};
std::vector<TextRow> EveryText();

}  // namespace fenmarrow
