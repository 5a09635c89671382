// The user's settings file, fenmarrow.ini: which formats count beyond the
// default rule. Read at the start of every pass, so that a change counts at
// once; a file that cannot be read as settings is set aside whole, and the
// pass counts by the default rule.
//
//   [counting]
//   extra_pictures = heic, heif, .AVIF
//   extra_videos = m4v 3gp
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fsquery/file_path.h"
#include "fsquery/scan_set.h"

namespace fenmarrow {

// Why a settings file was set aside.
enum class SettingsFault {
  kUnreadable,      // the file is there but could not be read
  kNotUtf8,         // a line is no UTF-8 text
  kNotASetting,     // a line that is no "[section]", "key = value", comment or blank
  kUnknownKey,      // a key the program does not know, or one outside a section
  kNotAnExtension,  // a word that is no file extension
  kBothKinds,       // an extension counted both as a picture and as a video
};

struct SettingsProblem {
  SettingsFault fault = SettingsFault::kNotASetting;
  int line = 0;        // 1-based; 0 for the file as a whole
  std::string detail;  // the key or word at fault, UTF-8; may be empty
};

struct CountingSettings {
  CountingRule rule;  // the default rule when `problem` is set
  std::optional<SettingsProblem> problem;
};

// Reads the text of a settings file. Blank lines and lines starting with ';'
// or '#' are comments; sections other than [counting] belong to others and
// are passed over. Extensions are split by spaces and commas, a leading dot
// dropped, lower-cased, repeats and the default ones left out. A UTF-8 byte
// order mark is allowed. Any fault sets the whole file aside: the rule is
// the default one.
// "[counting]\nextra_pictures = heic, .AVIF, jpg\n" → {{"heic", "avif"}, {}};
// "[counting]\nextra_video = mts\n" → {default, {kUnknownKey, line 2, "extra_video"}}.
CountingSettings ParseCountingSettings(std::string_view text);

// Reads the file: a missing file is the default rule with no problem.
CountingSettings ReadCountingSettings(const FilePath& file);

// `text` with its [counting] keys set to `rule`, every other line kept as it
// was: other sections, comments, blank lines, their order. A missing
// [counting] section is added at the end; a key set to nothing is dropped.
// ("; mine\n[other]\na = 1\n", {{"heic"}, {}}) →
// "; mine\n[other]\na = 1\n\n[counting]\nextra_pictures = heic\n".
std::string WithCountingRule(std::string_view text, const CountingRule& rule);

// Writes `rule` into the settings file `file` atomically, keeping the lines
// it does not own, making its folder when missing. False when the file
// cannot be read as text or written; it is then left as it was.
bool SaveCountingRule(const FilePath& file, const CountingRule& rule);

// --- The platform's part (settings_place_*.cpp) ----------------------------

// Where the settings file is: on Windows beside the program file when there
// is one there, otherwise %APPDATA%\Fenmarrow\fenmarrow.ini; on Linux
// $XDG_CONFIG_HOME/fenmarrow/fenmarrow.ini ($HOME/.config when unset or not
// absolute). nullopt when the platform names no such place.
std::optional<FilePath> SettingsFile();

// The settings the pass counts by now, from SettingsFile(), with the file
// they came from (nullopt when there is no place for one).
struct LoadedSettings {
  std::optional<FilePath> file;
  CountingSettings settings;
};
LoadedSettings LoadCountingSettings();

}  // namespace fenmarrow
