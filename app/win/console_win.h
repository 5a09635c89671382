// The two output streams of a command-line mode on Windows. A program built
// for the window has no console of its own: it writes to the handles it was
// given (redirected output), or else to the console of the shell that
// started it. A console gets UTF-16, so that Chinese shows whatever its code
// page; a file or a pipe gets UTF-8. Windows files only; no windows.h here.
#pragma once

#include <functional>

#include "app/start/command_line.h"

namespace fenmarrow {

// Runs `run` with the streams and returns its exit status. With nowhere to
// write at all (started from Explorer, two folders dragged onto the icon),
// what `run` writes is shown in a box instead when `message_only` (a usage
// error, the help, the version), else dropped. The console opened for it is
// closed again. While `run` runs, Ctrl+C, Ctrl+Break and the console's
// closing ask it to stop (ConsoleSide::stop) instead of ending the program;
// a closing console waits for it to end. (--version from cmd.exe) →
// "fenmarrow 1.0" in the console.
int RunWithConsole(bool message_only, const std::function<int(const ConsoleSide&)>& run);

}  // namespace fenmarrow
