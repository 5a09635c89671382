// The files the program keeps for the user outside any library: where they
// live, and reading, appending and replacing them so that what was written
// is on the disk before the call returns.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fsquery/file_path.h"

namespace fenmarrow {

// The program's folder for per-user state: %LOCALAPPDATA%\Fenmarrow on
// Windows, $XDG_STATE_HOME/fenmarrow on Linux ($HOME/.local/state/fenmarrow
// when XDG_STATE_HOME is unset or not absolute). Not created here. nullopt
// when the platform names no such folder (no HOME, no known folder).
// → "C:\\Users\\ann\\AppData\\Local\\Fenmarrow" or "/home/ann/.local/state/fenmarrow".
std::optional<FilePath> UserStateFolder();

// Creates the folder and any missing parents; true when it exists as a
// folder afterwards. "/home/ann/.local/state/fenmarrow" → true, all made.
bool MakeFolders(const FilePath& folder);

struct FileBytes {
  enum class Status { kOk, kMissing, kFailed };
  Status status = Status::kFailed;
  std::string bytes;  // the whole file when kOk
};

// The whole file. A file that is not there → {kMissing, ""}.
FileBytes ReadFileBytes(const FilePath& file);

// Appends `bytes` to the file (created when missing) and waits until they are
// on the disk (fsync / FlushFileBuffers). False when any step failed; the
// file may then hold part of the bytes.
bool AppendDurably(const FilePath& file, std::string_view bytes);

// Replaces the file's content by `bytes` as one step: written to a file
// beside it, flushed, then renamed over it. A crash leaves the old or the new
// content, never a mix.
bool ReplaceDurably(const FilePath& file, std::string_view bytes);

// The local time, "2026-12-12 13:20:05".
std::string LocalTimeText();

}  // namespace fenmarrow
