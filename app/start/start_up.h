// The start-up both programs run, the same on Windows and Linux: the
// arguments are read, a folder given relative is made absolute from where
// the program was started, the program's folder is entered, and then either
// a command-line mode runs or the window opens on its library. The mains
// hand over only what their platform does differently (ProgramSide).
// Neither Qt nor windows.h here.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/library.h"
#include "app/start/command_line.h"
#include "app/start/console.h"

namespace fenmarrow {

class RenameJournal;

// What a platform lends start-up. Every member must be set but
// ask_for_library and open_console. The modes without a window pass
// through none of it: their streams are the platform's own
// (OpenCommandConsole).
struct ProgramSide {
  // Readies the window's toolkit (Linux: a display, then Qt; Windows: OLE);
  // false when there is none, having said so.
  std::function<bool()> ready_window;
  // The folder chooser, for a program that may sit outside any library
  // (Linux, started from a menu): see EnterLibrary. Empty where the
  // program's folder is always the library (Windows).
  std::function<std::optional<std::u16string>()> ask_for_library;
  // Shows the window on `library` until it closes; its exit code.
  std::function<int(const BaseFolderState& library, RenameJournal& journal)> run_window;
  // For tests: the streams of the modes without a window, instead of
  // OpenCommandConsole's.
  std::function<std::unique_ptr<CommandConsole>(CommandMode mode)> open_console;
};

// Runs the program with `arguments` (those after the program's name, in the
// platform's own form) and returns its exit status. The library is
// resolved once, whichever it is. ({"--version"}) → "fenmarrow 1.0" on the
// standard output, 0; ({}) → the window on the program's folder, its exit
// code; ({"--tag", "photos"}) → the pass over ./photos as the program was
// started, although start-up then enters the program's folder.
int StartProgram(const std::vector<NativeString>& arguments, const ProgramSide& side);

}  // namespace fenmarrow
