#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "app/start/console.h"
#include "app/start/user_language.h"
#include "app/window/box_log.h"
#include "app/window/window_texts.h"
#include "fsquery/win_path.h"
#include "text/scoped_handle.h"

namespace fenmarrow {
namespace {

// Whether a standard handle leads somewhere.
bool Usable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Where `handle` leads: a console, a pipe or a file.
OutputKind KindOf(HANDLE handle) {
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode) != 0) return OutputKind::kConsole;
  return GetFileType(handle) == FILE_TYPE_PIPE ? OutputKind::kPipe : OutputKind::kFile;
}

// One output stream of the command-line modes: a console gets UTF-16 through
// WriteConsoleW, so that Chinese shows whatever its code page; a file or a
// pipe gets the code page OutputCodePage chooses.
class OutputStream {
 public:
  OutputStream(HANDLE handle, UINT console_code_page, bool utf8_asked) : handle_(handle) {
    if (!Usable(handle)) return;
    const OutputKind kind = KindOf(handle);
    console_ = kind == OutputKind::kConsole;
    code_page_ = OutputCodePage(kind, console_code_page, utf8_asked);
  }
  bool console() const { return console_; }

  void Write(std::u16string_view text) const {
    if (!Usable(handle_) || text.empty()) return;
    const std::wstring wide = Wide(text);
    if (console_) {
      std::size_t done = 0;
      while (done < wide.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
        DWORD written = 0;
        if (!WriteConsoleW(handle_, wide.data() + done, chunk, &written, nullptr) || written == 0) {
          return;
        }
        done += written;
      }
      return;
    }
    // Lone surrogates (names shown already with U+FFFD) become U+FFFD in
    // UTF-8; a character the console's code page lacks becomes its default
    // character ("?").
    const int size = WideCharToMultiByte(code_page_, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    if (size <= 0) return;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(code_page_, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                        size, nullptr, nullptr);
    std::size_t done = 0;
    while (done < bytes.size()) {
      DWORD written = 0;
      if (!WriteFile(handle_, bytes.data() + done, static_cast<DWORD>(bytes.size() - done),
                     &written, nullptr) ||
          written == 0) {
        return;
      }
      done += written;
    }
  }

 private:
  HANDLE handle_;
  bool console_ = false;
  UINT code_page_ = CP_UTF8;
};

// Whether the user asked for UTF-8 on a pipe too (FENMARROW_UTF8=1): Git
// Bash, or a script that decodes UTF-8.
bool Utf8Asked() {
  wchar_t value[8] = {};
  const DWORD length = GetEnvironmentVariableW(L"FENMARROW_UTF8", value, 8);
  return length == 1 && value[0] == L'1';
}

// A stop asked for by the console, and the end of the run it waits for.
// Never destroyed: the system calls the handler on a thread of its own,
// which may still run as the program ends.
struct ConsoleStop {
  std::stop_source source;
  // Manual-reset, set once the run has written its outcome.
  HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

ConsoleStop& TheConsoleStop() {
  static ConsoleStop* const stop = new ConsoleStop;
  return *stop;
}

// How long a closing console's handler waits for the run to end. The system
// ends the program about 5 seconds after it sends the close.
constexpr DWORD kCloseWaitMilliseconds = 4500;

// Without a handler of our own, a console event ends the program at once
// (the default handler calls ExitProcess): a pass would end mid-batch, its
// renames unmarked and its outcome unwritten.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  ConsoleStop& stop = TheConsoleStop();
  stop.source.request_stop();
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // The console closed, or the user logs off: "the system terminates the
  // process" once this returns, so it returns when the run has ended.
  if (stop.finished != nullptr) WaitForSingleObject(stop.finished, kCloseWaitMilliseconds);
  return TRUE;
}

// The streams of one mode's run; see OpenCommandConsole.
class WindowsConsole : public CommandConsole {
 public:
  explicit WindowsConsole(bool message_only)
      // No window pumps this thread's messages: COM for the shell's calls,
      // in the multithreaded apartment, which needs none.
      : com_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    const bool to_pipe = (Usable(out) && KindOf(out) == OutputKind::kPipe) ||
                         (Usable(err) && KindOf(err) == OutputKind::kPipe);
    // A pipe is read in the code page of the shell's console, so the
    // program joins that console to learn it (PowerShell hands over both
    // streams as pipes); a console event then reaches the program too.
    if ((!Usable(out) || !Usable(err) || to_pipe) && AttachConsole(ATTACH_PARENT_PROCESS)) {
      if (!Usable(out) || !Usable(err)) {
        console_.reset(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                   nullptr));
      }
      if (!Usable(out)) out = console_.get();
      if (!Usable(err)) err = console_.get();
    }
    // 0 without a console.
    const UINT console_code_page = GetConsoleOutputCP();
    const bool utf8_asked = Utf8Asked();
    out_.emplace(out, console_code_page, utf8_asked);
    err_.emplace(err, console_code_page, utf8_asked);
    side_.out = [this](std::u16string_view text) { out_->Write(text); };
    side_.err = [this](std::u16string_view text) { err_->Write(text); };
    side_.progress_on_terminal = err_->console();
    // Ctrl+C, Ctrl+Break or a closed console stop the run as a closed
    // window stops a pass. Where no handler can be added, the run goes on
    // as it would have, and an event ends it.
    handled_ = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
    if (handled_) side_.stop = TheConsoleStop().source.get_token();
    side_.language = UserLanguage();
    // Nowhere to write (started from Explorer, two folders dragged onto the
    // icon): a message would vanish in silence, so it goes into a box.
    if (!Usable(out) && !Usable(err) && message_only) {
      side_.out = side_.err = [this](std::u16string_view text) { message_ += text; };
    }
  }

  ~WindowsConsole() override {
    if (HANDLE finished = TheConsoleStop().finished; finished != nullptr) SetEvent(finished);
    if (handled_) SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    while (!message_.empty() && message_.back() == u'\n') message_.pop_back();
    if (!message_.empty()) {
      const std::u16string caption(kProgramCaption);
      LogBox(message_, caption);
      // No owner and task-modal, as every box of the program.
      MessageBoxW(nullptr, Wide(message_).c_str(), Wide(caption).c_str(), MB_OK | MB_TASKMODAL);
    }
    if (SUCCEEDED(com_)) CoUninitialize();
  }

  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  const ConsoleSide& side() const override { return side_; }

 private:
  const HRESULT com_;
  // The parent's console, when a stream has nowhere else to go; closed on
  // the way out (the standard handles are not ours to close).
  ScopedHandle console_;
  std::optional<OutputStream> out_;
  std::optional<OutputStream> err_;
  bool handled_ = false;
  std::u16string message_;
  ConsoleSide side_;
};

}  // namespace

std::unique_ptr<CommandConsole> OpenCommandConsole(CommandMode mode) {
  return std::make_unique<WindowsConsole>(AnswersWithAMessage(mode));
}

}  // namespace fenmarrow
