#include <windows.h>

#include <algorithm>
#include <string>

#include "app/win/box_win.h"
#include "app/win/console_win.h"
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

// One output stream of the command-line modes: a console gets UTF-16 through
// WriteConsoleW, so that Chinese shows whatever its code page; a file or pipe
// gets UTF-8.
class OutputStream {
 public:
  explicit OutputStream(HANDLE handle) : handle_(handle) {
    DWORD mode = 0;
    console_ = Usable(handle) && GetConsoleMode(handle, &mode) != 0;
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
    // Lone surrogates (names shown already with U+FFFD) become U+FFFD too.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    if (size <= 0) return;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), size,
                        nullptr, nullptr);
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
};

}  // namespace

int RunWithConsole(bool message_only, const std::function<int(const ConsoleSide&)>& run) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  // The parent's console, when a stream has nowhere else to go; closed on
  // the way out (the standard handles are not ours to close).
  ScopedHandle console;
  if ((!Usable(out) || !Usable(err)) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    console.reset(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr));
    if (!Usable(out)) out = console.get();
    if (!Usable(err)) err = console.get();
  }
  const OutputStream out_stream(out);
  const OutputStream err_stream(err);
  ConsoleSide side;
  side.out = [&out_stream](std::u16string_view text) { out_stream.Write(text); };
  side.err = [&err_stream](std::u16string_view text) { err_stream.Write(text); };
  side.progress_on_terminal = err_stream.console();
  // Nowhere to write (started from Explorer, two folders dragged onto the
  // icon): a message would vanish in silence, so it goes into a box.
  std::u16string message;
  if (!Usable(out) && !Usable(err) && message_only) {
    side.out = side.err = [&message](std::u16string_view text) { message += text; };
  }
  const int status = run(side);
  while (!message.empty() && message.back() == u'\n') message.pop_back();
  if (!message.empty()) ShowBox(message, std::u16string(kBoxCaption));
  return status;
}

}  // namespace fenmarrow
