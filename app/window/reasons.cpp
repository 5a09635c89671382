#include "app/window/reasons.h"

namespace fenmarrow {
namespace {

template <typename Key>
struct Row {
  Key key;
  Reason text;
};

constexpr Row<SetVerdict> kRenameReasons[] = {
    {SetVerdict::kDone, {u"", u""}},
    {SetVerdict::kTargetExists,
     {u"已有同名的文件或文件夹", u"a file or folder already has the new name"}},
    {SetVerdict::kSourceMissing, {u"文件夹已不存在", u"the folder is gone"}},
    {SetVerdict::kAccessDenied, {u"没有权限", u"access denied"}},
    {SetVerdict::kWriteProtected,
     {u"磁盘处于写保护或只读状态", u"the disk or share is write-protected or read-only"}},
    {SetVerdict::kInUse, {u"文件夹或其中的文件正被使用，或没有权限", u"in use by another program"}},
    {SetVerdict::kNameTooLong, {u"新名称太长", u"the new name is too long"}},
    {SetVerdict::kNameInvalid,
     {u"新名称含有不允许的字符", u"the new name has characters the disk does not allow"}},
    {SetVerdict::kNameNotRepresentable,
     {u"名称含有无法处理的字符", u"the name has characters that cannot be handled"}},
    {SetVerdict::kShownUnderStandIn,
     {u"共享只显示了替代名称（原名含有 Windows 不允许的字符），为避免丢失原名而保留",
      u"the share shows it under a stand-in name; renaming it would lose its real name"}},
    {SetVerdict::kFolderUnreadable, {u"无法读取该文件夹", u"the folder cannot be read"}},
    {SetVerdict::kContentUnreadable, {u"部分内容无法读取", u"part of its content cannot be read"}},
    {SetVerdict::kTreeTooDeep,
     {u"文件夹层级太深，无法完整读取", u"folders nested too deep to read whole"}},
    {SetVerdict::kRenamedSince, {u"上次处理后名称已被改动", u"renamed since the pass"}},
    {SetVerdict::kSystemFolder, {u"系统使用的文件夹", u"a folder the system relies on"}},
    {SetVerdict::kPathTooLong,
     {u"重命名后路径过长", u"the new name would make a path inside it too long"}},
    {SetVerdict::kNewNameRefused,
     {u"磁盘不接受新的名称（可能太长）",
      u"the disk would not take the new name (too long for it?)"}},
    {SetVerdict::kCaseUnchanged,
     {u"磁盘不能只改字母的大小写", u"the disk would not change the letter case alone"}},
    {SetVerdict::kFailed, {u"重命名失败", u"the rename failed"}},
};

constexpr Row<BaseRefusal> kRefusalReasons[] = {
    {BaseRefusal::kNone, {u"", u""}},
    {BaseRefusal::kSystemFolder,
     {u"程序所在的是系统使用的文件夹，为了安全，没有改动任何文件夹的名称。",
      u"a folder the system relies on"}},
    {BaseRefusal::kUserHome,
     {u"程序所在的是用户的个人文件夹，为了安全，没有改动任何文件夹的名称。",
      u"the user's home folder"}},
    {BaseRefusal::kSystemRoot,
     {u"程序所在的是系统盘的根目录，为了安全，没有改动任何文件夹的名称。",
      u"the root of the system's disk"}},
    {BaseRefusal::kInsideSystemFolder,
     {u"程序所在的文件夹位于系统使用的文件夹之内，为了安全，没有改动任何文件夹的名称。",
      u"it lies inside a folder the system relies on"}},
    {BaseRefusal::kInArchive,
     {u"程序是从压缩包中直接打开的，它所在的只是压缩软件的临时文件夹，会在程序关闭后被删除。"
      u"为了安全，没有改动任何文件夹的名称。请先把压缩包解压到一个文件夹，再运行解压出来的程序。",
      u"the program was opened straight from an archive, in the archive program's temporary "
      u"folder: extract the archive to a folder first"}},
    {BaseRefusal::kCameraCard,
     {u"这里是相机或手机存储卡上相机使用的位置（卡的根目录有 DCIM 文件夹）。为了让相机仍能找到"
      u"它的照片和视频，没有改动任何文件夹的名称。请先把照片复制到电脑上的文件夹，再为复制好的"
      u"文件夹加标签。",
      u"a camera's card (its root holds DCIM), where renaming would hide the pictures from the "
      u"camera: copy them to a folder first"}},
    {BaseRefusal::kHiddenFolder,
     {u"程序所在的文件夹是隐藏的，或位于隐藏的文件夹之内，为了安全，没有改动任何文件夹的"
      u"名称。",
      u"a hidden folder, or one inside a hidden folder"}},
};

constexpr Row<KeptAsIs> kKeptAsIsReasons[] = {
    {KeptAsIs::kUpToDate, {u"已有标签", u"already tagged"}},
    {KeptAsIs::kHidden, {u"隐藏的文件夹", u"a hidden folder"}},
    {KeptAsIs::kLinked, {u"链接的文件夹", u"a link to a folder"}},
};

// kNone has no English: the command line names no journal problem then.
constexpr Row<JournalError> kJournalReasons[] = {
    {JournalError::kNone, {u"重命名记录出错", u""}},
    {JournalError::kNoStateFolder,
     {u"找不到保存重命名记录的文件夹", u"no folder for the rename journal"}},
    {JournalError::kInsideLibrary,
     {u"重命名记录会位于要处理的文件夹之内", u"the rename journal would lie inside the folder"}},
    {JournalError::kCannotMakeFolder,
     {u"无法创建保存重命名记录的文件夹", u"cannot create the rename journal's folder"}},
    {JournalError::kCannotWrite, {u"无法写入重命名记录", u"cannot write the rename journal"}},
    {JournalError::kCannotRead, {u"无法读取重命名记录", u"cannot read the rename journal"}},
    {JournalError::kCannotLock, {u"无法锁定重命名记录", u"cannot lock the rename journal"}},
    {JournalError::kLibraryBusy, kBusyReason},
};

constexpr Row<PathStyle> kPermissionCauses[] = {
    {PathStyle::kWindows,
     {u"程序所在的文件夹可能受到保护（例如 Windows 安全中心的“受控文件夹访问”，"
      u"或安全软件的文件夹保护），也可能当前用户没有修改它的权限。",
      u"the folder may be protected (Controlled Folder Access, a security suite) or you may "
      u"lack the rights to change it"}},
    {PathStyle::kPosix,
     {u"程序所在的文件夹可能受到共享或安全设置的保护，也可能当前用户没有修改它的权限。",
      u"the folder may be protected by the share's or the system's settings, or you may lack "
      u"the rights to change it"}},
};

template <typename Key, std::size_t kSize>
Reason Find(const Row<Key> (&rows)[kSize], Key key, Reason otherwise) {
  for (const Row<Key>& row : rows) {
    if (row.key == key) return row.text;
  }
  return otherwise;
}

}  // namespace

Reason RenameReason(SetVerdict verdict) {
  return Find(kRenameReasons, verdict, {u"重命名失败", u"the rename failed"});
}

Reason RefusalReason(BaseRefusal why) { return Find(kRefusalReasons, why, {u"", u""}); }

Reason KeptAsIsReason(KeptAsIs why) { return Find(kKeptAsIsReasons, why, {u"", u""}); }

Reason JournalReason(JournalError error) {
  return Find(kJournalReasons, error, {u"重命名记录出错", u"rename journal"});
}

Reason PermissionCause(PathStyle style) {
  return Find(kPermissionCauses, style, kPermissionCauses[0].text);
}

}  // namespace fenmarrow
