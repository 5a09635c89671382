// The two output streams of a command-line mode, as the platform hands them
// over. Linux: standard output and standard error, as UTF-8. Windows: a
// program built for the window has no console of its own: it writes to the
// handles it was given (redirected output), or else to the console of the
// shell that started it; a console gets UTF-16, so that Chinese shows
// whatever its code page, a file or a pipe the code page OutputCodePage
// picks. Neither Qt nor windows.h here.
#pragma once

#include <memory>

#include "app/start/command_line.h"

namespace fenmarrow {

// The streams, open for as long as this lives.
class CommandConsole {
 public:
  virtual ~CommandConsole() = default;
  // What a mode writes to, and the stop asked for from outside.
  virtual const ConsoleSide& side() const = 0;
};

// Opens the streams for `mode`. On Windows, with nowhere to write at all
// (started from Explorer, two folders dragged onto the icon), what a mode
// that answers with a message (AnswersWithAMessage) writes is shown in a
// box when the console is let go, and anything else is dropped; the
// console it joined is closed again; while it is open, Ctrl+C, Ctrl+Break
// and the console's closing ask the mode to stop (ConsoleSide::stop)
// instead of ending the program, and a closing console waits for the
// console to be let go; and the thread is in COM's multithreaded apartment,
// for the shell's calls. (kVersion from cmd.exe) → "fenmarrow 1.0" written
// to the console.
std::unique_ptr<CommandConsole> OpenCommandConsole(CommandMode mode);

}  // namespace fenmarrow
