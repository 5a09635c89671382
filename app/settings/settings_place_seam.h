// For tests: the settings file LoadCountingSettings reads instead of the user's
// own, so that a test's settings reach the window's and the command line's
// passes without touching the user's (or another test binary's) file.
#pragma once

#include <optional>

#include "fsquery/file_path.h"

namespace fenmarrow {

// Until cleared with nullopt, LoadCountingSettings reads `file`.
void OverrideSettingsFile(std::optional<FilePath> file);

// The override, if any (for the platform files).
const std::optional<FilePath>& SettingsFileOverride();

}  // namespace fenmarrow
