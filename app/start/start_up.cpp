#include "app/start/start_up.h"

#include "app/start/program_folder.h"
#include "journal/rename_journal.h"

namespace fenmarrow {
namespace {

// The library the window opens on: a folder given (dragged onto the
// program's icon, handed over by the desktop) or else the program's, as
// always; where the platform may ask, a program outside any library asks.
BaseFolderState WindowLibrary(const CommandLine& line, const BaseFolderState& program_folder,
                              const ProgramSide& side) {
  if (line.folder || !side.ask_for_library) return LibraryOfRun(line, program_folder);
  return EnterLibrary(program_folder, std::nullopt, side.ask_for_library);
}

}  // namespace

int StartProgram(const std::vector<NativeString>& arguments, const ProgramSide& side) {
  CommandLine line = ParseCommandLine(arguments);
  // A FOLDER given relative is meant from where the program was started:
  // resolved now, once, before start-up enters the program's folder.
  ResolveFolder(line);
  // Read before a toolkit may touch the current directory.
  const BaseFolderState program_folder = EnterProgramFolder();
  if (line.mode != CommandMode::kWindow) {
    // Opened first: on Windows the journal's state folder is asked of the
    // shell, which needs the console's COM.
    const std::unique_ptr<CommandConsole> console =
        side.open_console ? side.open_console(line.mode) : OpenCommandConsole(line.mode);
    RenameJournal journal = RenameJournal::ForUser();
    return RunCommandLine(line, program_folder, journal, console->side());
  }
  if (!side.ready_window()) return kExitRefused;
  const BaseFolderState library = WindowLibrary(line, program_folder, side);
  RenameJournal journal = RenameJournal::ForUser();
  return side.run_window(library, journal);
}

}  // namespace fenmarrow
