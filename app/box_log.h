// A record of every box the program shows, for the end-to-end tests, which
// name the file in FENMARROW_BOX_LOG: both windows append to it before a
// box goes up. Neither Qt nor windows.h here.
#pragma once

#include <filesystem>
#include <string>

namespace fenmarrow {

// Appends a box the window is about to show to `log`, in UTF-8:
// (log, u"Done", u"信息：") → "=== 信息：\nDone\n=== end\n" appended.
// False when the file cannot be written.
bool AppendBoxToLog(const std::filesystem::path& log, const std::u16string& text,
                    const std::u16string& caption);

}  // namespace fenmarrow
