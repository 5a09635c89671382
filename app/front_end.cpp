#include "app/front_end.h"

#include <algorithm>
#include <fstream>
#include <string>

#include "app/program_folder.h"
#include "fsquery/dir_entries.h"
#include "tagging/journaled_pass.h"
#include "tagging/rename_journal.h"
#include "tagging/tagging_pass.h"
#include "text/gbk_text.h"
#include "text/utf8.h"

namespace fenmarrow {
namespace {

constexpr std::u16string_view kNothingRenamed = u"没有改动任何文件夹的名称。";
// Another window or a command line runs a pass or an undo over the library.
constexpr std::u16string_view kBusyText = u"另一个窗口或程序正在处理这个文件夹";
constexpr std::size_t kMaxListedFailures = 10;

std::u16string DecimalText(std::int32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// Whether a folder part names a drive without its root: "D:" or "\\?\D:".
bool IsBareDrive(std::u16string_view folder) {
  if (folder.size() < 2 || folder.back() != u':') return false;
  return folder.size() == 2 || (folder.size() == 6 && folder.substr(0, 4) == u"\\\\?\\");
}

std::u16string ReasonText(RenameResult reason) {
  switch (reason) {
    case RenameResult::kRenamed:
      return u"";
    case RenameResult::kTargetExists:
      return u"已有同名的文件或文件夹";
    case RenameResult::kSourceMissing:
      return u"文件夹已不存在";
    case RenameResult::kAccessDenied:
      return u"没有权限";
    case RenameResult::kInUse:
      return u"文件夹或其中的文件正被使用，或没有权限";
    case RenameResult::kNameTooLong:
      return u"新名称太长";
    case RenameResult::kNameInvalid:
      return u"新名称含有不允许的字符";
    case RenameResult::kNameNotRepresentable:
      return u"名称含有无法处理的字符";
    case RenameResult::kFolderUnreadable:
      return u"无法读取该文件夹";
    case RenameResult::kContentUnreadable:
      return u"部分内容无法读取";
    case RenameResult::kTreeTooDeep:
      return u"文件夹层级太深，无法完整读取";
    case RenameResult::kRenamedSince:
      return u"上次处理后名称已被改动";
    case RenameResult::kSystemFolder:
      return u"系统使用的文件夹";
    case RenameResult::kPathTooLong:
      return u"重命名后路径过长";
    case RenameResult::kNewNameRefused:
      return u"磁盘不接受新的名称（可能太长）";
    case RenameResult::kFailed:
      break;
  }
  return u"重命名失败";
}

// Every rename of a pass was refused for permission: what the user can do
// about it depends on why, so the likely causes are named.
std::u16string PermissionText(std::int32_t sets) {
  const std::u16string cause =
      kNativePathStyle == PathStyle::kWindows
          ? u"程序所在的文件夹可能受到保护（例如 Windows 安全中心的“受控文件夹访问”，"
            u"或安全软件的文件夹保护），也可能当前用户没有修改它的权限。"
          : u"程序所在的文件夹可能在只读的磁盘上，也可能当前用户没有修改它的权限。";
  return u"没有权限为这里的文件夹改名，" + DecimalText(sets) + u" 个文件夹保留了原来的名称。" +
         cause;
}

std::u16string JournalProblem(JournalError error) {
  switch (error) {
    case JournalError::kNone:
      break;
    case JournalError::kNoStateFolder:
      return u"找不到保存重命名记录的文件夹";
    case JournalError::kInsideLibrary:
      return u"重命名记录会位于要处理的文件夹之内";
    case JournalError::kCannotMakeFolder:
      return u"无法创建保存重命名记录的文件夹";
    case JournalError::kCannotWrite:
      return u"无法写入重命名记录";
    case JournalError::kCannotRead:
      return u"无法读取重命名记录";
    case JournalError::kCannotLock:
      return u"无法锁定重命名记录";
    case JournalError::kLibraryBusy:
      return std::u16string(kBusyText);
  }
  return u"重命名记录出错";
}

std::u16string BusyText(const std::u16string& folder) {
  return std::u16string(kBusyText) + u"：\n" + folder + u"\n\n" + std::u16string(kNothingRenamed);
}

std::u16string JournalProblemText(const RenameJournal& journal) {
  return JournalProblem(journal.error()) + u"：\n" + journal.file().ForDisplay();
}

}  // namespace

std::u16string CompletionText(const PassReport& report) {
  switch (report.base_refused) {
    case BaseRefusal::kNone:
      break;
    case BaseRefusal::kSystemFolder:
      return u"程序所在的是系统使用的文件夹，为了安全，没有改动任何文件夹的名称。";
    case BaseRefusal::kUserHome:
      return u"程序所在的是用户的个人文件夹，为了安全，没有改动任何文件夹的名称。";
    case BaseRefusal::kSystemRoot:
      return u"程序所在的是系统盘的根目录，为了安全，没有改动任何文件夹的名称。";
    case BaseRefusal::kInsideSystemFolder:
      return u"程序所在的文件夹位于系统使用的文件夹之内，为了安全，没有改动任何文件夹的名称。";
    case BaseRefusal::kHiddenFolder:
      return u"程序所在的文件夹是隐藏的，或位于隐藏的文件夹之内，为了安全，没有改动任何文件夹的"
             u"名称。";
  }
  if (report.base_unreadable) {
    return u"无法读取程序所在的文件夹。\n\n" + std::u16string(kNothingRenamed);
  }
  std::u16string text = u"Done";
  if (report.base_listing_incomplete) {
    text += u"\n\n读取程序所在的文件夹时出错，部分文件夹可能没有处理。";
  }
  std::vector<FolderFailure> listed = report.failures;
  if (EveryRenameRefusedForPermission(report)) {
    // One sentence for the sets that could not be renamed, not a line each.
    const auto refused = std::stable_partition(listed.begin(), listed.end(), [](const auto& f) {
      return f.reason != RenameResult::kAccessDenied;
    });
    text += u"\n\n" + PermissionText(static_cast<std::int32_t>(listed.end() - refused));
    listed.erase(refused, listed.end());
  }
  if (listed.empty()) return text;
  text += u"\n\n以下 " + DecimalText(static_cast<std::int32_t>(listed.size())) +
          u" 个文件夹保留了原来的名称：";
  for (std::size_t i = 0; i < listed.size() && i < kMaxListedFailures; ++i) {
    text += u"\n" + listed[i].name + u"：" + ReasonText(listed[i].reason);
  }
  if (listed.size() > kMaxListedFailures) {
    text += u"\n……另有 " +
            DecimalText(static_cast<std::int32_t>(listed.size() - kMaxListedFailures)) + u" 个";
  }
  return text;
}

WindowOrigin CentredOrigin(int screen_width, int screen_height) {
  return CentredIn({0, 0, screen_width, screen_height}, {kWindowWidth, kWindowHeight});
}

int ScaleToDpi(int length, int dpi) {
  if (dpi <= 0) dpi = kLayoutDpi;
  // 64 bits: a length times a dpi may not fit in an int.
  const std::int64_t scaled = static_cast<std::int64_t>(length) * dpi;
  const std::int64_t half = kLayoutDpi / 2;
  return static_cast<int>(scaled >= 0 ? (scaled + half) / kLayoutDpi
                                      : -((-scaled + half) / kLayoutDpi));
}

ControlPlace ScalePlace(const ControlPlace& place, int dpi) {
  const int left = ScaleToDpi(place.left, dpi);
  const int top = ScaleToDpi(place.top, dpi);
  return {left, top, ScaleToDpi(place.left + place.width, dpi) - left,
          ScaleToDpi(place.top + place.height, dpi) - top};
}

PixelSize OuterSizeAtDpi(PixelSize frame_at_layout_dpi, PixelSize frame_at_dpi, int dpi) {
  const int client_width = kWindowWidth - frame_at_layout_dpi.width;
  const int client_height = kWindowHeight - frame_at_layout_dpi.height;
  return {ScaleToDpi(client_width, dpi) + frame_at_dpi.width,
          ScaleToDpi(client_height, dpi) + frame_at_dpi.height};
}

WindowOrigin CentredIn(const ScreenArea& area, PixelSize size) {
  // Integer division truncates toward zero, as the window's place wants.
  return {area.left + (area.width - size.width) / 2, area.top + (area.height - size.height) / 2};
}

std::u16string_view FirstInstalledFace(std::span<const std::u16string_view> faces,
                                       const std::function<bool(std::u16string_view)>& installed) {
  for (std::u16string_view face : faces) {
    if (installed(face)) return face;
  }
  return u"";
}

std::u16string ProgramFolder(std::u16string_view program_path, PathStyle style) {
  std::size_t cut = std::u16string_view::npos;
  for (std::size_t i = program_path.size(); i > 0; --i) {
    if (IsSeparator(program_path[i - 1], style)) {
      cut = i - 1;
      break;
    }
  }
  if (cut == std::u16string_view::npos) return u"";
  std::u16string folder(program_path.substr(0, cut));
  if (folder.empty()) {
    // "/fenmarrow": the program sits in the root.
    folder.push_back(program_path[cut]);
  } else if (style == PathStyle::kWindows && IsBareDrive(folder)) {
    folder.push_back(u'\\');
  }
  return folder;
}

std::u16string ProgressCaption(std::int32_t done, std::int32_t total) {
  return u"已处理 " + DecimalText(done) + u"/" + DecimalText(total);
}

namespace {

// The library at `folder`: its absolute path, when it is a folder.
BaseFolderState LibraryAt(const FilePath& folder) {
  const std::optional<FilePath> absolute = MakeAbsolute(folder);
  if (!absolute || !IsFolder(*absolute)) return {BaseFolderState::Status::kCannotEnter, folder};
  return {BaseFolderState::Status::kEntered, *absolute};
}

}  // namespace

BaseFolderState EnterProgramFolder() {
  BaseFolderState state;
  const std::optional<std::u16string> path = ReadProgramPath();
  if (!path) {
    state.status = BaseFolderState::Status::kNoProgramPath;
    return state;
  }
  const std::u16string folder = ProgramFolder(*path, kNativePathStyle);
  if (folder.empty()) {
    state.status = BaseFolderState::Status::kNoFolderPart;
    state.folder = FilePath::FromUtf16(*path).value_or(FilePath());
    return state;
  }
  // Entered as it always was, so that nothing is left relative to wherever
  // the program was started; a folder too deep to enter on this PC is still
  // the library.
  EnterFolder(folder);
  const std::optional<FilePath> native = FilePath::FromUtf16(folder);
  if (!native) return {BaseFolderState::Status::kCannotEnter, FilePath()};
  return LibraryAt(*native);
}

BaseFolderState EnterLibrary(const BaseFolderState& program_folder,
                             const std::optional<FilePath>& given,
                             const std::function<std::optional<std::u16string>()>& ask) {
  if (given) return LibraryAt(*given);
  if (program_folder.status == BaseFolderState::Status::kEntered &&
      HasSubfolders(program_folder.folder)) {
    return program_folder;
  }
  const std::optional<std::u16string> chosen = ask();
  if (!chosen || chosen->empty()) return {BaseFolderState::Status::kNotChosen, FilePath()};
  const std::optional<FilePath> path = FilePath::FromUtf16(*chosen);
  if (!path) return {BaseFolderState::Status::kCannotEnter, FilePath()};
  return LibraryAt(*path);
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

bool PassController::BeginPass() {
  if (running_) return false;
  running_ = true;
  close_requested_ = false;
  return true;
}

void PassController::EndPass() { running_ = false; }

bool PassController::RequestClose() {
  if (!running_) return true;
  close_requested_ = true;
  return false;
}

std::optional<int> PassController::TakePendingQuit() {
  std::optional<int> code = pending_quit_;
  pending_quit_.reset();
  return code;
}

namespace {

// After a pass or a refusal: the close or quit that came meanwhile goes ahead.
void FinishPass(PassController& controller, const WindowSide& window) {
  const bool close = controller.close_requested();
  controller.EndPass();
  if (close) window.close_window();
  if (const std::optional<int> code = controller.TakePendingQuit()) window.post_quit(*code);
}

}  // namespace

ClickOutcome HandleClick(PassController& controller, const BaseFolderState& base,
                         const WindowSide& window) {
  if (!controller.BeginPass()) return ClickOutcome::kIgnoredDuringPass;

  if (base.status != BaseFolderState::Status::kEntered) {
    // Renaming the folders of whatever directory the launcher left current
    // would hit the wrong folders: tag nothing and say why.
    window.show_box(BaseFolderProblemText(base), std::u16string(kBoxCaption));
    FinishPass(controller, window);
    return ClickOutcome::kRefused;
  }

  PassHooks hooks;
  hooks.on_progress = [&](std::int32_t done, std::int32_t total) {
    window.set_button_caption(ProgressCaption(done, total));
  };
  hooks.keep_alive = [&] { window.pump_messages(); };
  hooks.stop_requested = [&] { return controller.stop_requested(); };
  hooks.stop_wait = kCloseWait;

  const PassReport report = RunJournaledPass(base.folder, hooks, *window.journal, JournalTimeNow());
  // A window that is closing shows no box, and does not list the library
  // again for the tip: it may be a share that stopped answering, which is
  // what the close may be about.
  if (report.stopped) {
    window.set_button_caption(std::u16string(kButtonText));
    FinishPass(controller, window);
    return ClickOutcome::kPassRan;
  }
  std::u16string text = CompletionText(report);
  if (report.library_busy) {
    text = BusyText(base.folder.ForDisplay());
  } else if (report.renames_refused) {
    // No rename goes unrecorded: the pass stopped before the first one the
    // journal could not take.
    text = JournalProblemText(*window.journal) + u"\n\n" +
           (report.renamed == 0
                ? std::u16string(kNothingRenamed)
                : u"已改名 " + DecimalText(report.renamed) + u" 个文件夹，其余的没有改名。");
  }
  window.show_box(text, std::u16string(kBoxCaption));
  window.set_button_caption(std::u16string(kButtonText));
  window.set_button_tip(ButtonTip(base, report.renamed > 0));
  FinishPass(controller, window);
  return ClickOutcome::kPassRan;
}

std::u16string ButtonTip(const BaseFolderState& base, bool renamed_just_now) {
  if (base.status != BaseFolderState::Status::kEntered) return u"";
  std::u16string tip = u"为 " + base.folder.ForDisplay() + u" 中的 " +
                       DecimalText(CountSets(base.folder, ReadSystemFolders())) +
                       u" 个文件夹加标签";
  if (renamed_just_now) tip += u"\n按 Ctrl+Z 可撤销本次重命名";
  return tip;
}

std::u16string UndoText(const UndoReport& report, const RenameJournal& journal) {
  if (report.library_busy) {
    return std::u16string(kBusyText) + u"。\n\n" + std::u16string(kNothingRenamed);
  }
  if (report.journal_unreadable) {
    return JournalProblemText(journal) + u"\n\n" + std::u16string(kNothingRenamed);
  }
  if (report.nothing_to_undo) return u"没有可撤销的重命名。";
  if (report.base_unreadable) {
    return u"无法读取要处理的文件夹。\n\n" + std::u16string(kNothingRenamed);
  }
  std::u16string text = u"已恢复 " + DecimalText(report.restored) + u" 个文件夹原来的名称。";
  if (report.journal_failed) text += u"\n\n" + JournalProblemText(journal) + u"\n其余的没有恢复。";
  if (report.failures.empty()) return text;
  text += u"\n\n以下 " + DecimalText(static_cast<std::int32_t>(report.failures.size())) +
          u" 个文件夹没有恢复：";
  for (std::size_t i = 0; i < report.failures.size() && i < kMaxListedFailures; ++i) {
    const UndoFailure& failure = report.failures[i];
    text +=
        u"\n" + failure.name + u"（原名 " + failure.old_name + u"）：" + ReasonText(failure.reason);
  }
  if (report.failures.size() > kMaxListedFailures) {
    text += u"\n……另有 " +
            DecimalText(static_cast<std::int32_t>(report.failures.size() - kMaxListedFailures)) +
            u" 个";
  }
  return text;
}

bool HandleDrop(const PassController& controller, BaseFolderState& base,
                const std::vector<std::u16string>& paths, const WindowSide& window) {
  if (controller.running()) return false;
  for (const std::u16string& path : paths) {
    const std::optional<FilePath> native = FilePath::FromUtf16(path);
    if (!native) continue;
    BaseFolderState dropped = EnterLibrary(base, *native, [] { return std::nullopt; });
    if (dropped.status != BaseFolderState::Status::kEntered) continue;
    base = std::move(dropped);
    window.set_button_tip(ButtonTip(base, false));
    return true;
  }
  return false;
}

ClickOutcome HandleUndo(PassController& controller, const BaseFolderState& base,
                        const WindowSide& window) {
  if (!controller.BeginPass()) return ClickOutcome::kIgnoredDuringPass;
  if (base.status != BaseFolderState::Status::kEntered) {
    window.show_box(BaseFolderProblemText(base), std::u16string(kBoxCaption));
    FinishPass(controller, window);
    return ClickOutcome::kRefused;
  }
  // Like a pass: progress on the button, the window pumped between renames
  // and while a brief lock is waited out, and a close stops it.
  PassHooks hooks;
  hooks.on_progress = [&](std::int32_t done, std::int32_t total) {
    window.set_button_caption(ProgressCaption(done, total));
  };
  hooks.keep_alive = [&] { window.pump_messages(); };
  hooks.stop_requested = [&] { return controller.stop_requested(); };
  const UndoReport report = UndoLastPass(base.folder, hooks, *window.journal, JournalTimeNow());
  // A window that is closing shows no box; the rest is left for next time.
  if (!report.stopped) {
    window.show_box(UndoText(report, *window.journal), std::u16string(kBoxCaption));
  }
  window.set_button_caption(std::u16string(kButtonText));
  window.set_button_tip(ButtonTip(base, false));
  FinishPass(controller, window);
  return ClickOutcome::kPassRan;
}

bool AppendBoxToLog(const std::filesystem::path& log, const std::u16string& text,
                    const std::u16string& caption) {
  std::ofstream out(log, std::ios::binary | std::ios::app);
  out << "=== " << Utf16ToUtf8(caption).value_or("<not UTF-16>") << "\n"
      << Utf16ToUtf8(text).value_or("<not UTF-16>") << "\n=== end\n";
  out.close();
  return static_cast<bool>(out);
}

}  // namespace fenmarrow
