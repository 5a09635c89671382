// The Windows program: wWinMain hands start-up (start_up.h) what Windows
// does its own way for the window: the arguments, OLE for the thread and
// the window itself. The command line's console is start-up's own
// (app/start/console.h).
// windows.h first: the others build on its types.
#include <windows.h>

#include <ole2.h>
#include <shellapi.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/library.h"
#include "app/start/command_line.h"
#include "app/start/start_up.h"
#include "app/win/main_window_win.h"

namespace fenmarrow {
namespace {

// OLE on this thread for as long as the apartment lives; only a start that
// succeeded is balanced by its end.
class Apartment {
 public:
  Apartment(HRESULT started, void(WINAPI* end)()) : end_(SUCCEEDED(started) ? end : nullptr) {}
  ~Apartment() {
    if (end_ != nullptr) end_();
  }
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;

 private:
  void(WINAPI* end_)();
};

// The arguments after the program's name, as the C runtime would split them.
std::vector<NativeString> ProgramArguments() {
  std::vector<NativeString> arguments;
  int count = 0;
  LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
  if (split == nullptr) return arguments;
  for (int i = 1; i < count; ++i) {
    const std::wstring_view argument(split[i]);
    arguments.emplace_back(argument.begin(), argument.end());
  }
  LocalFree(split);
  return arguments;
}

int RunProgram(HINSTANCE instance, int show) {
  // A card pulled out mid-pass answers the read with an error, instead of a
  // system dialog raised from a reading thread.
  SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS);

  std::optional<Apartment> ole;
  ProgramSide side;
  side.ready_window = [&ole] {
    // The window's thread: drag and drop and the shell's calls need OLE's
    // single-threaded apartment, which the message loop pumps.
    ole.emplace(OleInitialize(nullptr), OleUninitialize);
    return true;
  };
  side.run_window = [instance, show](const BaseFolderState& library, RenameJournal& journal) {
    return RunMainWindow(instance, show, library, journal);
  };
  return StartProgram(ProgramArguments(), side);
}

}  // namespace
}  // namespace fenmarrow

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  try {
    return fenmarrow::RunProgram(instance, show);
  } catch (const std::exception&) {
    // Nothing that might throw again: the texts are in the program's image.
    const std::u16string_view said = fenmarrow::Text(fenmarrow::Say::kUnexpectedError).chinese;
    const std::u16string_view caption = fenmarrow::Text(fenmarrow::Say::kBoxTitle).chinese;
    MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(said.data()),
                reinterpret_cast<const wchar_t*>(caption.data()),
                MB_OK | MB_ICONERROR | MB_TASKMODAL);
    return 1;
  }
}
