// What the window does when the user acts, the same for the Win32 and the
// Qt window: a click on "执行", Ctrl+Z, a folder dropped, and a close that
// comes while a pass runs. The window lends its pump, its button and its
// boxes (WindowSide). Neither Qt nor windows.h here.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/library.h"
#include "app/window/click_pass.h"
#include "app/window/tag_question.h"
#include "app/window/taskbar_progress.h"
#include "app/window/tip_counter.h"

namespace fenmarrow {

class RenameJournal;

// Tracks one window's pass: whether one runs, and whether the user asked the
// window to close (or the quit message came) while it ran.
class PassController {
 public:
  bool running() const { return running_; }
  bool close_requested() const { return close_requested_; }
  // True once the running pass should end after the visit in progress.
  bool stop_requested() const { return stop_.stop_requested(); }
  // The running pass's stop request, which a close or the quit message sets.
  std::stop_token stop_token() const { return stop_.get_token(); }

  // Marks a pass as started, with a fresh stop request; false (and nothing
  // changes) while one runs.
  bool BeginPass();
  void EndPass();

  // The user closes the window. true → close now; false → a pass runs, the
  // request is kept, and the window closes once the pass returns.
  bool RequestClose();

  // The pump met the quit message during a pass: keep its exit code so that
  // it can be posted again once the pass is over.
  void NoteQuit(int exit_code) {
    pending_quit_ = exit_code;
    stop_.request_stop();
  }
  // The kept exit code, once; nullopt when none came.
  std::optional<int> TakePendingQuit();

 private:
  bool running_ = false;
  bool close_requested_ = false;
  std::optional<int> pending_quit_;
  std::stop_source stop_;
};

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
  // Hands work to the window's thread, from any thread: it runs there soon,
  // between two messages, or never once the window is gone.
  std::function<void(std::function<void()> work)> post;
  // The button's tip with its count, made by LendTips from the two above.
  std::shared_ptr<TipCounter> tips;
  // A modal box with the program's caption that asks whether to tag what
  // does not look like a picture library (TagQuestionText), with the
  // buttons 是 / 否 / 预览…; returns the one chosen, kNo when it was closed.
  std::function<AskAnswer(const std::u16string& text)> ask_to_tag;
  // Opens the preview of the library, once the click that asks for it has
  // returned (a click may not start a second pass from within itself).
  std::function<void()> open_preview;
  // The progress on the window's taskbar button; may be empty.
  std::function<void(const TaskbarProgress& progress)> set_taskbar;
  // The rename journal every pass writes first and undo reads; owned by the
  // window, outlives it.
  RenameJournal* journal = nullptr;
};

// Makes the side's TipCounter from its set_button_tip and post: call once
// they are set.
void LendTips(WindowSide& window);

enum class ClickOutcome {
  kPassRan,            // a pass ran to its end, or until the window closed
  kIgnoredDuringPass,  // a pass already runs: no second one
  kRefused,            // the base folder is not current: nothing tagged
  kDeclined,           // asked first, the user chose not to tag (or to preview
                       // first), or the window closed before the question
};

// A click on "执行": runs one tagging pass on the library with the progress
// on the button, the window pumped while sets are read, the completion box,
// and the close/quit requests that came during it; or tells in a box why
// nothing was tagged. Before the first rename it asks (ask_to_tag) when the
// library does not look like a picture library, and "否" renames nothing.
// From a preview's "执行" (`shown`: what it showed), nothing is asked, and
// the box names each set given another name than the one shown.
// A base folder holding "Summer" → kPassRan, folder renamed, box "Done",
// button back to u"执行".
ClickOutcome HandleClick(PassController& controller, const BaseFolderState& base,
                         const WindowSide& window, const ShownNames* shown = nullptr);

// Ctrl+Z or the menu item: takes back the last pass over the library and
// shows the undo box. Ignored while a pass runs; a library that was not
// entered is refused in a box, as for a click.
ClickOutcome HandleUndo(PassController& controller, const BaseFolderState& base,
                        const WindowSide& window);

// Files or folders dropped onto the window: the first one that is a folder
// becomes the library of the next click (resolved once, here), and the
// button's tip says so, its count following from a thread of its own; the
// current directory stays as it is. False, and nothing changes, during a
// pass or when none is a folder.
// ({u"/tmp/a.jpg", u"/photos"}) → true, base {kEntered, "/photos"}.
bool HandleDrop(const PassController& controller, BaseFolderState& base,
                const std::vector<std::u16string>& paths, const WindowSide& window);

}  // namespace fenmarrow
