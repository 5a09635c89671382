// The Windows program's start-up: wWinMain, the arguments, COM or OLE for
// the thread, and then the command line or the window.
// windows.h first: the others build on its types.
#include <windows.h>

#include <ole2.h>
#include <shellapi.h>

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/console_win.h"
#include "app/library.h"
#include "app/main_window_win.h"
#include "app/program_folder.h"
#include "tagging/rename_journal.h"

namespace fenmarrow {
namespace {

// COM or OLE on this thread for as long as the apartment lives; only a
// start that succeeded is balanced by its end.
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
std::vector<std::u16string> ProgramArguments() {
  std::vector<std::u16string> arguments;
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

  // A FOLDER given relative is meant from where the program was started.
  CommandLine line = ParseCommandLine(ProgramArguments());
  ResolveFolder(line);
  const BaseFolderState program_folder = EnterProgramFolder();
  if (line.mode != CommandMode::kWindow) {
    // No window pumps this thread's messages: COM for the shell's calls, in
    // the multithreaded apartment, which needs none.
    const Apartment com(CoInitializeEx(nullptr, COINIT_MULTITHREADED), CoUninitialize);
    return RunWithConsole(AnswersWithAMessage(line.mode), [&](const ConsoleSide& console) {
      RenameJournal journal = RenameJournal::ForUser();
      return RunCommandLine(line, program_folder, journal, console);
    });
  }

  const Apartment ole(OleInitialize(nullptr),
                      OleUninitialize);  // the window's thread, as it always was
  // A folder given (dragged onto the program's icon) is the library; without
  // one, the program's folder, as always.
  const BaseFolderState library = line.folder ? GivenLibrary(line) : program_folder;
  RenameJournal journal = RenameJournal::ForUser();
  return RunMainWindow(instance, show, library, journal);
}

}  // namespace
}  // namespace fenmarrow

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  try {
    return fenmarrow::RunProgram(instance, show);
  } catch (const std::exception&) {
    MessageBoxW(nullptr, L"程序遇到意外错误，已停止。", L"信息：",
                MB_OK | MB_ICONERROR | MB_TASKMODAL);
    return 1;
  }
}
