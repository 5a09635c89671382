// Why the program left something alone or did nothing, in both languages it
// speaks: the Chinese of the window's boxes and the English of the command
// line (whose lines begin in Chinese too). One table per kind of reason, so
// that the box and the terminal always give the same reason.
#pragma once

#include <string_view>

#include "journal/rename_journal.h"
#include "safety/system_folders.h"
#include "tagging/set_verdict.h"

namespace fenmarrow {

struct Reason {
  std::u16string_view chinese;  // for the box
  std::u16string_view english;  // for the command line
};

// Why a set kept its name. kTargetExists → {u"已有同名的文件或文件夹",
// u"a file or folder already has the new name"}; kDone → {u"", u""}.
Reason RenameReason(SetVerdict verdict);

// Why a library was refused whole: the box's whole sentence, and the reason
// the command line names. kUserHome →
// {u"程序所在的是用户的个人文件夹，为了安全，没有改动任何文件夹的名称。",
// u"the user's home folder"}; kNone → {u"", u""}.
Reason RefusalReason(BaseRefusal why);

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

// kUpToDate → {u"已有标签", u"already tagged"}; kLinked → {u"链接的文件夹",
// u"a link to a folder"}.
Reason KeptAsIsReason(KeptAsIs why);

// Another window or program runs a pass or an undo over the library.
inline constexpr Reason kBusyReason = {u"另一个窗口或程序正在处理这个文件夹",
                                       u"another pass or undo over this folder is running"};

// What may have refused every rename of a pass for permission, on the
// platform that runs it: Windows names Controlled Folder Access, Linux a
// share's or the system's protection; both, missing rights.
Reason PermissionCause(PathStyle style);

// Every rename of a pass was refused because the volume takes no change:
// what it may be, and what the user can do.
inline constexpr Reason kWriteProtectCause = {
    u"如果是存储卡，请把它侧面的写保护开关拨到解锁的位置；光盘上的文件夹无法改名；"
    u"共享文件夹可能被设为只读。",
    u"a memory card's lock switch, a CD, or a disk or share that is mounted or shared "
    u"read-only"};

}  // namespace fenmarrow
