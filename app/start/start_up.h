// The start-up both programs run, the same on Windows and Linux: the
// arguments are read, a folder given relative is made absolute from where
// the program was started, the program's folder is entered, and then either
// a command-line mode runs or the window opens on its library. The mains
// hand over only what their platform does differently (ProgramSide).
// Neither Qt nor windows.h here.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/library.h"
#include "app/start/command_line.h"

namespace fenmarrow {

class RenameJournal;

// What a platform lends start-up. Every member must be set but
// ask_for_library.
struct ProgramSide {
  // Runs a mode without a window: readies what it needs (Windows: COM and a
  // console to write to), calls `run` with the two streams, then finishes
  // (Windows with no console: a message in a box) and returns what `run`
  // returned.
  std::function<int(CommandMode mode, const std::function<int(const ConsoleSide&)>& run)>
      run_without_window;
  // Readies the window's toolkit (Linux: a display, then Qt; Windows: OLE);
  // false when there is none, having said so.
  std::function<bool()> ready_window;
  // The folder chooser, for a program that may sit outside any library
  // (Linux, started from a menu): see EnterLibrary. Empty where the
  // program's folder is always the library (Windows).
  std::function<std::optional<std::u16string>()> ask_for_library;
  // Shows the window on `library` until it closes; its exit code.
  std::function<int(const BaseFolderState& library, RenameJournal& journal)> run_window;
};

// Runs the program with `arguments` (those after the program's name, in the
// platform's own form) and returns its exit status. The library is
// resolved once, whichever it is. ({"--version"}) → "fenmarrow 1.0" on the
// standard output, 0; ({}) → the window on the program's folder, its exit
// code; ({"--tag", "photos"}) → the pass over ./photos as the program was
// started, although start-up then enters the program's folder.
int StartProgram(const std::vector<NativeString>& arguments, const ProgramSide& side);

}  // namespace fenmarrow
