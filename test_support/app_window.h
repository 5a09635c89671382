// The fixture of the window code's tests, for the test binaries that link
// app/: a library folder in a tree of the test's own, made the current
// directory for the test as start-up makes the program's folder, and left
// again afterwards; a window and a console that log what the program
// shows and writes; and a rename journal of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/library.h"
#include "app/start/command_line.h"
#include "app/window/box_log.h"
#include "app/window/window_actions.h"
#include "app/window/window_layout.h"
#include "app/window/window_mail.h"
#include "app/window/window_texts.h"
#include "journal/rename_journal.h"
#include "test_support/native_path.h"
#include "test_support/temp_tree.h"
#include "test_support/wait.h"

namespace fenmarrow::test {

// UTF-8 for a text the window shows. u"执行" → "执行".
inline std::string Utf8(std::u16string_view text) {
  return Utf8Of(std::filesystem::path(std::u16string(text)));
}
inline std::string Utf8(const FilePath& path) { return Utf8(path.ForDisplay()); }

// The native path of a UTF-16 text, as a library is carried.
inline FilePath PathOf(const std::u16string& text) { return FilePath::FromUtf16(text).value(); }

// The library is the tree's own folder (base_), and the current directory
// while the test runs.
class AppFolder : public LibraryTest {
 protected:
  void SetUp() override {
    UseBase(root());
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(base_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }

  // The library as start-up hands it over after entering it, resolved.
  BaseFolderState Entered() const { return LibraryAt(PathOf(base_)); }

 private:
  std::filesystem::path previous_;
};

// A rename journal in a tree of its own beside the library.
class TestJournal {
 public:
  TestJournal() : journal_(PathOf(tree_.Path("journal.txt"))) {}
  RenameJournal& get() { return journal_; }

 private:
  TempTree tree_;
  RenameJournal journal_;
};

// What a window saw of clicks and undos, in UTF-8.
struct WindowLog {
  std::vector<std::string> captions;
  std::vector<std::string> boxes;
  std::vector<std::string> box_captions;
  std::vector<std::string> tips;
  std::vector<std::string> questions;  // asked before tagging
  AskAnswer answer = AskAnswer::kYes;  // what the user answers them
  int previews = 0;                    // previews opened
  // The taskbar button's states ("normal 1/3", "error 2/2", "none"), with
  // "box" where a box showed among them.
  std::vector<std::string> taskbar;
  int closes = 0;
  std::vector<int> quits;
  TestJournal journal;
  // Work posted to the window's thread waits in its mail until the test
  // delivers it (DeliverPosted); `woken` counts the wakes. Closed when the
  // log goes, as a window's is, so that a count that ends later is dropped.
  std::shared_ptr<std::atomic<int>> woken = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<WindowMail> mail =
      std::make_shared<WindowMail>([woken = woken] { woken->fetch_add(1); });
  WindowLog() = default;
  WindowLog(const WindowLog&) = delete;
  WindowLog& operator=(const WindowLog&) = delete;
  ~WindowLog() { mail->Close(); }
};

// A window side that logs into `log`; it may close or quit only once no
// pass runs.
inline WindowSide LoggingSide(WindowLog& log, const PassController& controller) {
  WindowSide side;
  side.pump_messages = [] {};
  side.set_button_caption = [&log](const std::u16string& caption) {
    log.captions.push_back(Utf8(caption));
  };
  side.show_box = [&log](const std::u16string& text, const std::u16string& caption) {
    log.boxes.push_back(Utf8(text));
    log.box_captions.push_back(Utf8(caption));
    log.taskbar.push_back("box");
  };
  side.set_taskbar = [&log](const TaskbarProgress& progress) {
    std::string state = progress.state == TaskbarState::kNormal  ? "normal"
                        : progress.state == TaskbarState::kError ? "error"
                                                                 : "none";
    if (progress.state != TaskbarState::kNone) {
      state.append(" ").append(std::to_string(progress.done));
      state.append("/").append(std::to_string(progress.total));
    }
    log.taskbar.push_back(state);
  };
  side.close_window = [&log, &controller] {
    EXPECT_FALSE(controller.running()) << "the window may only go once the pass is over";
    ++log.closes;
  };
  side.post_quit = [&log, &controller](int code) {
    EXPECT_FALSE(controller.running());
    log.quits.push_back(code);
  };
  side.set_button_tip = [&log](const std::u16string& tip) { log.tips.push_back(Utf8(tip)); };
  // Work for the window's thread waits in the log's mail until the test
  // runs it, as a message loop would.
  side.post = [mail = log.mail](std::function<void()> work) { mail->Post(std::move(work)); };
  LendTips(side);
  side.ask_to_tag = [&log](const std::u16string& text) {
    log.questions.push_back(Utf8(text));
    return log.answer;
  };
  side.open_preview = [&log] { ++log.previews; };
  side.journal = &log.journal.get();
  return side;
}

// The tip once its count has come from the thread that counts: waits for
// the work posted to the window and runs it. "" when none came in time.
inline std::string CountedTip(WindowLog& log) {
  if (!WaitFor([&log] { return log.woken->load() > 0; })) return "";
  log.woken->store(0);
  log.mail->Deliver();
  return log.tips.empty() ? "" : log.tips.back();
}

// A command line as parsed, for `mode` on `folder`.
inline CommandLine Line(CommandMode mode, std::optional<std::u16string> folder = std::nullopt) {
  CommandLine line;
  line.mode = mode;
  if (folder) line.folder = PathOf(*folder);
  return line;
}

// Arguments as the platform hands them over, from UTF-16 text.
inline std::vector<NativeString> Arguments(const std::vector<std::u16string>& texts) {
  std::vector<NativeString> arguments;
  for (const std::u16string& text : texts) arguments.push_back(PathOf(text).value());
  return arguments;
}

// What a command-line mode wrote, in UTF-8.
struct ConsoleLog {
  std::string out;
  std::string err;
};

inline ConsoleSide LoggingConsole(ConsoleLog& log, Language language = Language::kEnglish) {
  ConsoleSide console;
  console.language = language;
  console.out = [&log](std::u16string_view text) { log.out += Utf8(text); };
  console.err = [&log](std::u16string_view text) { log.err += Utf8(text); };
  return console;
}

}  // namespace fenmarrow::test
