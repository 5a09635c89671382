// What the two windows (Win32 and Qt) share: the window's geometry, its
// texts, the start-up step that enters the program's folder, and the click
// and close handling around a tagging pass. Neither Qt nor windows.h here.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fsquery/file_path.h"

namespace fenmarrow {

// Outer size of the main window, frame included.
inline constexpr int kWindowWidth = 380;
inline constexpr int kWindowHeight = 195;

// A control's place in the window's client area.
struct ControlPlace {
  int left;
  int top;
  int width;
  int height;
};

inline constexpr ControlPlace kTitlePlace = {55, 24, 264, 64};    // 标签1
inline constexpr ControlPlace kCreditPlace = {280, 144, 88, 16};  // 标签2
inline constexpr ControlPlace kButtonPlace = {95, 104, 183, 30};  // 按钮1

inline constexpr std::u16string_view kTitleText = u"Fenmarrow";
inline constexpr std::u16string_view kCreditText = u"Quillhaven Torvelle";
inline constexpr std::u16string_view kButtonText = u"执行";
// Faces by their English names, which every Windows knows whatever its
// language; the first one installed is taken. Microsoft YaHei carries both
// Latin and Chinese; SimSun and SimHei stand in where it is missing.
inline constexpr std::u16string_view kCreditFaces[] = {u"Microsoft YaHei", u"SimSun"};
inline constexpr std::u16string_view kTitleFaces[] = {u"Microsoft YaHei", u"SimHei", u"SimSun"};
// The title of the completion box and of every other box the program shows.
inline constexpr std::u16string_view kBoxCaption = u"信息：";

// How long a window closed mid-pass waits for readers still in a listing (a
// share that dropped off, a cloud folder still downloading) before it goes
// without them: the whole close stays within about a second.
inline constexpr std::chrono::milliseconds kCloseWait{500};

// Font heights as character heights in pixels (the negative LOGFONT height).
inline constexpr int kTitleFontPixels = 24;
inline constexpr int kCreditFontPixels = 7;

struct WindowOrigin {
  int left;
  int top;
};

// Where the window's outer rectangle begins so that it sits in the middle of
// the screen; each half truncated toward zero. (1920, 1080) → {770, 442};
// (300, 100) → {-40, -47}.
WindowOrigin CentredOrigin(int screen_width, int screen_height);

// --- The layout on screens of any density ---------------------------------
// Every place and size above is given at 96 dots per inch; a screen set to
// 150 % runs at 144 and gets everything 1.5 times as large.
inline constexpr int kLayoutDpi = 96;

struct PixelSize {
  int width;
  int height;
};

// A rectangle in screen pixels, such as a monitor.
struct ScreenArea {
  int left;
  int top;
  int width;
  int height;
};

// A length of the 96-DPI layout at `dpi`, rounded to the nearest pixel with
// halves away from zero. (24, 144) → 36; (7, 120) → 9; (-7, 144) → -11;
// (183, 96) → 183. A dpi of 0 or less (unknown) counts as 96.
int ScaleToDpi(int length, int dpi);

// A control's place at `dpi`: its edges scaled, so that neighbours that touch
// at 96 DPI still touch. ({95, 104, 183, 30}, 144) → {143, 156, 274, 45}.
ControlPlace ScalePlace(const ControlPlace& place, int dpi);

// The window's outer size at `dpi`. Its client area is the 96-DPI one (the
// outer 380 × 195 less the frame at 96 DPI) scaled; the frame is the one the
// system draws at `dpi`. Frames {6, 25} at 96 and {8, 33} at 144 → {569, 288}
// (client 374 × 170 → 561 × 255).
PixelSize OuterSizeAtDpi(PixelSize frame_at_layout_dpi, PixelSize frame_at_dpi, int dpi);

// Where a window of `size` begins so that it sits in the middle of `area`;
// each half truncated toward zero, as CentredOrigin.
// ({1920, 0, 1280, 800}, {380, 195}) → {2370, 302}.
WindowOrigin CentredIn(const ScreenArea& area, PixelSize size);

// The first face of `faces` that `installed` accepts; u"" (the font mapper
// chooses) when none does. ({u"Microsoft YaHei", u"SimSun"}, only SimSun
// installed) → u"SimSun".
std::u16string_view FirstInstalledFace(std::span<const std::u16string_view> faces,
                                       const std::function<bool(std::u16string_view)>& installed);

// The folder that holds the program file: the path cut before its last
// separator. A program in a drive root or in "/" keeps the root's separator,
// because "D:" alone would name the drive's current directory, not its root.
// (u"C:\\相册\\fenmarrow.exe", kWindows) → u"C:\\相册";
// (u"D:\\fenmarrow.exe", kWindows) → u"D:\\"; (u"/fenmarrow", kPosix) → u"/";
// a path without a separator → u"".
std::u16string ProgramFolder(std::u16string_view program_path, PathStyle style);

// The button's caption while a pass runs. (12, 120) → u"已处理 12/120".
std::u16string ProgressCaption(std::int32_t done, std::int32_t total);

// The library a click tags, carried as a path from the command line, a drop
// or start-up down to the pass. It is never made the current directory:
// that would hold the folder (no renaming it, no ejecting its disk) and,
// on most PCs, fail for a path of 260 characters or more.
struct BaseFolderState {
  enum class Status {
    kEntered,        // `folder` is the library: an absolute path to a folder
    kNoProgramPath,  // the platform did not give the program's own path
    kNoFolderPart,   // the path has no folder part
    kCannotEnter,    // the folder named is not there (or is no folder)
    kNotChosen,      // the user was asked for the library and chose none
  };
  Status status = Status::kNoProgramPath;
  FilePath folder;  // the folder tried, for the message; may be empty
};

// Reads the program's path from the platform, cuts off the file name and
// makes the folder current, as start-up always has; the folder is the
// library if it is a folder, whether or not it could be entered. In a
// program at /sets/fenmarrow → {kEntered, "/sets"} and the current directory
// is /sets.
BaseFolderState EnterProgramFolder();

// Start-up of a program that may have been started from a desktop menu
// rather than from inside its library (Linux). A folder given when the
// program was started is the library, taken relative to the current
// directory (MakeAbsolute). Without one, the program's folder is, as on
// Windows, unless it holds no subfolders (a program installed in /usr/bin):
// then `ask` is called once for the library, and nullopt from it means the
// user chose none. The current directory stays as it is.
// (program {kEntered, "/sets"} with subfolders, none given) → unchanged;
// (program {kEntered, "/usr/bin"}, none given, ask → u"/photos") →
// {kEntered, "/photos"}; (…, ask → nullopt) → {kNotChosen, ""};
// (any, given "/photos") → {kEntered, "/photos"} without asking.
BaseFolderState EnterLibrary(const BaseFolderState& program_folder,
                             const std::optional<FilePath>& given,
                             const std::function<std::optional<std::u16string>()>& ask);

// The box text that says why a click tagged nothing, in Chinese; u"" for a
// folder that was entered. {kCannotEnter, "D:\\相册"} →
// u"无法进入程序所在的文件夹：\nD:\\相册\n\n没有改动任何文件夹的名称。"
std::u16string BaseFolderProblemText(const BaseFolderState& state);

// Tracks one window's pass: whether one runs, and whether the user asked the
// window to close (or the quit message came) while it ran.
class PassController {
 public:
  bool running() const { return running_; }
  bool close_requested() const { return close_requested_; }
  // True once the running pass should end after the visit in progress.
  bool stop_requested() const { return close_requested_ || pending_quit_.has_value(); }

  // Marks a pass as started; false (and nothing changes) while one runs.
  bool BeginPass();
  void EndPass();

  // The user closes the window. true → close now; false → a pass runs, the
  // request is kept, and the window closes once the pass returns.
  bool RequestClose();

  // The pump met the quit message during a pass: keep its exit code so that
  // it can be posted again once the pass is over.
  void NoteQuit(int exit_code) { pending_quit_ = exit_code; }
  // The kept exit code, once; nullopt when none came.
  std::optional<int> TakePendingQuit();

 private:
  bool running_ = false;
  bool close_requested_ = false;
  std::optional<int> pending_quit_;
};

class RenameJournal;

// What a window lends the click handler. Every member must be set.
struct WindowSide {
  // Handles the window messages that are waiting, then returns (the Win32
  // message loop step, or Qt's processEvents). Runs during a pass.
  std::function<void()> pump_messages;
  std::function<void(const std::u16string& caption)> set_button_caption;
  // A modal box with the program's caption; returns once dismissed.
  std::function<void(const std::u16string& text, const std::u16string& caption)> show_box;
  // Ends the window (after a close that came during the pass).
  std::function<void()> close_window;
  // Posts the quit message again (one the pump met during the pass).
  std::function<void(int exit_code)> post_quit;
  // Puts the tip that shows when the pointer rests on the button.
  std::function<void(const std::u16string& tip)> set_button_tip;
  // The rename journal every pass writes first and undo reads; owned by the
  // window, outlives it.
  RenameJournal* journal = nullptr;
};

struct PassReport;
struct UndoReport;

// The completion box's text: "Done", then, when some folders kept their old
// names, a line per folder with the reason in Chinese (at most 10, then
// "……另有 N 个"). Names are shown as they are on disk, whatever code page
// they need. All-success report → u"Done". A refused base folder gets one
// sentence that says why instead.
std::u16string CompletionText(const PassReport& report);

// Appends a box the window is about to show to `log`, in UTF-8, for the
// end-to-end tests, which name the file in FENMARROW_BOX_LOG:
// (log, u"Done", u"信息：") → "=== 信息：\nDone\n=== end\n" appended.
// False when the file cannot be written.
bool AppendBoxToLog(const std::filesystem::path& log, const std::u16string& text,
                    const std::u16string& caption);

enum class ClickOutcome {
  kPassRan,            // a pass ran to its end, or until the window closed
  kIgnoredDuringPass,  // a pass already runs: no second one
  kRefused,            // the base folder is not current: nothing tagged
};

// A click on "执行": runs one tagging pass on the program's folder with the
// progress on the button, the window pumped while sets are read, the
// completion box, and the close/quit requests that came during it; or tells
// in a box why nothing was tagged.
// A base folder holding "Summer" → kPassRan, folder renamed, box "Done",
// button back to u"执行".
ClickOutcome HandleClick(PassController& controller, const BaseFolderState& base,
                         const WindowSide& window);

// The button's tip: which folder a click tags and how many sets a pass
// would visit there (CountSets: no hidden, linked or kept folders), and
// after a pass that renamed something, how to take it back. u"" when there
// is no folder to tag. ({kEntered, "D:\\图库"} with 120 sets, false) →
// u"为 D:\\图库 中的 120 个文件夹加标签".
std::u16string ButtonTip(const BaseFolderState& base, bool renamed_just_now);

// Files or folders dropped onto the window: the first one that is a folder
// becomes the library of the next click, and the button's tip says so; the
// current directory stays as it is. False, and nothing changes, during a
// pass or when none is a folder.
// ({u"/tmp/a.jpg", u"/photos"}) → true, base {kEntered, "/photos"}.
bool HandleDrop(const PassController& controller, BaseFolderState& base,
                const std::vector<std::u16string>& paths, const WindowSide& window);

// The undo box's text: how many folders have their old names back, and a
// line per folder that has not, with why; or why nothing was done.
// {restored 3} → u"已恢复 3 个文件夹原来的名称。"
std::u16string UndoText(const UndoReport& report, const RenameJournal& journal);

// Ctrl+Z or the menu item: takes back the last pass over the library and
// shows the undo box. Ignored while a pass runs; a library that was not
// entered is refused in a box, as for a click.
ClickOutcome HandleUndo(PassController& controller, const BaseFolderState& base,
                        const WindowSide& window);

}  // namespace fenmarrow
