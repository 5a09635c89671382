// The program's command line, the same on both builds: which mode to run
// and on which folder, and the window-less modes themselves. Neither Qt nor
// windows.h here: the platform hands over the arguments and the two streams.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/library.h"
#include "app/start/console_lines.h"
#include "app/window/reasons.h"
#include "fsquery/file_path.h"

namespace fenmarrow {

class RenameJournal;

enum class CommandMode {
  kWindow,      // no option: the window, on FOLDER when one is given
  kDryRun,      // --dry-run: what a pass would do; renames nothing
  kTag,         // --tag: the pass without a window
  kUndo,        // --undo: take back the last pass over the folder
  kHelp,        // --help, -h, /?
  kVersion,     // --version
  kRegister,    // --register: Explorer's menu for this user (Windows)
  kUnregister,  // --unregister: the menu removed, no key left behind
  kUsageError,  // anything else; `problem` says what
};

struct CommandLine {
  CommandMode mode = CommandMode::kWindow;
  // As given, in the platform's own form: on Linux any bytes, also a name
  // that is no UTF-8.
  std::optional<FilePath> folder;
  std::u16string problem;  // for kUsageError, in Chinese and English
  // `folder` resolved from where the program was started (ResolveFolder).
  std::optional<BaseFolderState> given;
};

// The arguments after the program's name, as the platform hands them over
// (UTF-16 on Windows, bytes on Linux). At most one mode and one folder;
// "--" ends the options, so that a folder may begin with "-".
// {} → {kWindow}; {"--dry-run", "D:\\图库"} → {kDryRun, "D:\\图库"};
// {"--tag", "--undo"} → {kUsageError, ...}; {"--frob"} → {kUsageError, ...}.
CommandLine ParseCommandLine(const std::vector<NativeString>& arguments);

// Resolves `line.folder`, when one was given, as the library: called before
// start-up enters the program's folder, so that "photos" given from
// /home/ann names /home/ann/photos. The one resolution of a run that names
// its folder. {kTag, "photos"} in /home/ann → given {kEntered,
// "/home/ann/photos", its library}.
void ResolveFolder(CommandLine& line);

// The library a line that names a folder names: `given`, or, where
// ResolveFolder was not called, the folder resolved now; kCannotEnter when
// it names no folder.
BaseFolderState GivenLibrary(const CommandLine& line);

// The library a run works on: the folder the line names (GivenLibrary), or
// else the program's own, resolved. The one place that decides between
// them. ({kTag, "photos"}, program "/sets") → "photos"'s library;
// ({kTag}, program {kEntered, "/sets"}) → {kEntered, "/sets", its library}.
BaseFolderState LibraryOfRun(const CommandLine& line, const BaseFolderState& program_folder);

// Whether a mode's whole answer is a message for the user (a usage error,
// the help, the version) rather than a pass: one that a program started
// with no console to write to (two folders dragged onto its icon) shows in a
// box instead. kUsageError → true; kTag → false.
bool AnswersWithAMessage(CommandMode mode);

// Where a command-line mode's output stream leads, on Windows.
enum class OutputKind {
  kConsole,  // a console window: written as UTF-16, whatever its code page
  kFile,     // a file (cmd's "> out.txt")
  kPipe,     // a pipe: PowerShell, which takes every native program's output
             // through one, cmd's "| findstr", a script's subprocess
};

// The code page a redirected stream is written in: UTF-8 (65001) for a
// file, and wherever there is no console or UTF-8 is asked for
// (FENMARROW_UTF8=1); for a pipe, the console's output code page, which
// Windows PowerShell 5.1 and cmd's filters decode a native program's output
// with ([Console]::OutputEncoding: 936 on a Chinese Windows). 0 for a
// console, which takes UTF-16. `console_code_page` is GetConsoleOutputCP's
// answer, 0 without a console.
// (kPipe, 936, false) → 936; (kFile, 936, false) → 65001;
// (kPipe, 0, false) → 65001; (kPipe, 936, true) → 65001; (kConsole, …) → 0.
unsigned OutputCodePage(OutputKind kind, unsigned console_code_page, bool utf8_asked);

// Runs a mode other than kWindow and returns its exit status. The folder is
// `line.folder` when given, else `program_folder` (the program's own, as for
// the window). Lines as "Summer → Summer [1P-1 KB]" and "Busy (left alone:
// a file in it is open in another program: …)", then a summary; in Chinese
// "Busy（未能重命名：其中的文件正被其他程序使用，…）".
int RunCommandLine(const CommandLine& line, const BaseFolderState& program_folder,
                   RenameJournal& journal, const ConsoleSide& console);

// The one line a program with no display to open its window on answers with
// (Linux over SSH): what it needs, and the modes that need none.
std::u16string_view NoDisplayText();

// The program's version, "1.0".
std::u16string_view ProgramVersion();

}  // namespace fenmarrow
