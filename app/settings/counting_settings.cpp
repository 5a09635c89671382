/*
 * Reads, checks and rewrites the [counting] section of the settings text. ParseCountingSettings
 * walks the text line by line, tracking whether a section has opened and whether it is [counting],
 * and on the first fault returns through `fail`, which drops every extension gathered so far.
 * ReadCountingSettings turns the file's read status into settings, and WithCountingRule rebuilds
 * the text with our keys placed right after the first [counting] header. SaveCountingRule reads
 * the old text, checks it, makes the folder and replaces the file. LoadCountingSettings prefers a
 * process-wide path set through OverrideSettingsFile over SettingsFile().
 */
#include "app/settings/counting_settings.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "app/settings/settings_place_seam.h"
#include "fsquery/scan_set.h"
#include "journal/state_file.h"
#include "text/utf8.h"

namespace fenmarrow {
namespace {

// Section and key names are compared after Lower, so "[Counting]" and "EXTRA_VIDEOS" match these.
constexpr std::string_view kSection = "counting";
constexpr std::string_view kPicturesKey = "extra_pictures";
constexpr std::string_view kVideosKey = "extra_videos";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Longer than any extension a camera or phone writes.
constexpr std::size_t kLongestExtension = 16;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Strips '\r' as well as spaces and tabs, so a CR LF line reads like an LF line; other whitespace
// stays.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Only ASCII letters change; bytes of multibyte UTF-8 text pass through unchanged.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

// The text split into lines, each without its line feed.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // A final '\n' adds no empty last line, because the loop stops once the text is empty:
  // "a\n\nb\n" → {"a", "", "b"}; empty text → no lines.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// "[name]" → "name" (trimmed); anything else → nullopt.
std::optional<std::string_view> SectionName(std::string_view line) {
  // "[]" passes and gives an empty name, which is not "counting", so it opens some other section.
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
  return Trimmed(line.substr(1, line.size() - 2));
}

bool IsComment(std::string_view line) {
  return line.empty() || line.front() == ';' || line.front() == '#';
}

// A word is an extension when it is letters, digits, '_' or '-' only, after
// one leading dot: "heic", ".AVIF", "m2ts"; not "a.b", "*.jpg", "图".
std::optional<std::string> Extension(std::string_view word) {
  // Only one dot is dropped: "..jpg" keeps ".jpg", which then fails the character check.
  if (!word.empty() && word.front() == '.') word.remove_prefix(1);
  // Counts bytes: the 17-letter "abcdefghijklmnopq" is rejected.
  if (word.empty() || word.size() > kLongestExtension) return std::nullopt;
  for (const char c : word) {
    const bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-';
    if (!fits) return std::nullopt;
  }
  return Lower(word);
}

template <typename Extensions>
bool Holds(const Extensions& extensions, std::string_view extension) {
  // A linear search, written as a template so it serves both the fixed default lists and the
  // vectors of extras.
  return std::find(std::begin(extensions), std::end(extensions), extension) != std::end(extensions);
}

}  // namespace

CountingSettings ParseCountingSettings(std::string_view text) {
  CountingSettings read;
  // Resets the rule to the default, so extensions already taken from earlier lines are dropped.
  const auto fail = [&read](SettingsFault fault, int line, std::string_view detail) {
    read.rule = {};
    read.problem = SettingsProblem{fault, line, std::string(detail)};
    return read;
  };
  // The mark is recognised only at the very start of the text.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  bool in_section = false, in_counting = false;
  // Counts every line, blanks and comments too, so a fault names the file's own 1-based line.
  int number = 0;
  for (const std::string_view raw : Lines(text)) {
    ++number;
    // Checked on the raw line before trimming; the detail stays empty since the bytes cannot be
    // shown as text.
    if (!IsUtf8(raw)) return fail(SettingsFault::kNotUtf8, number, "");
    const std::string_view line = Trimmed(raw);
    if (IsComment(line)) continue;
    // Tested before looking for '=', so "[a=b]" is a section, not a setting.
    if (const std::optional<std::string_view> section = SectionName(line)) {
      in_section = true;
      in_counting = Lower(*section) == kSection;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return fail(SettingsFault::kNotASetting, number, line);
    const std::string_view key = Trimmed(line.substr(0, equals));
    if (key.empty()) return fail(SettingsFault::kNotASetting, number, line);
    // A key before any header is judged unknown, although keys in other sections are passed over.
    if (!in_section) return fail(SettingsFault::kUnknownKey, number, key);
    if (!in_counting) continue;  // another section's: not ours to judge
    const std::string lower_key = Lower(key);
    const bool pictures = lower_key == kPicturesKey;
    if (!pictures && lower_key != kVideosKey) return fail(SettingsFault::kUnknownKey, number, key);
    // Everything after the first '=', so a second '=' ends up inside a word and fails as no
    // extension.
    std::string_view value = line.substr(equals + 1);
    while (!value.empty()) {
      // Separators are space, tab, CR and comma; runs of them give empty words that are skipped:
      // "heic,, avif" → heic, avif.
      const std::size_t end = value.find_first_of(" \t\r,");
      const std::string_view word = value.substr(0, end);
      value.remove_prefix(end == std::string_view::npos ? value.size() : end + 1);
      if (word.empty()) continue;
      const std::optional<std::string> extension = Extension(word);
      if (!extension) return fail(SettingsFault::kNotAnExtension, number, word);
      // One name cannot count as both: a file would then be two things.
      const bool picture_already =
          Holds(kPictureExtensions, *extension) || Holds(read.rule.extra_pictures, *extension);
      const bool video_already =
          Holds(kVideoExtensions, *extension) || Holds(read.rule.extra_videos, *extension);
      // A name already of the other kind, by default or from an earlier line of this file, is a
      // clash.
      if (pictures ? video_already : picture_already) {
        return fail(SettingsFault::kBothKinds, number, word);
      }
      // A name already of the same kind is skipped without a fault, so repeats and default names
      // never enter the list; first appearances keep their order.
      if (!(pictures ? picture_already : video_already)) {
        (pictures ? read.rule.extra_pictures : read.rule.extra_videos).push_back(*extension);
      }
    }
  }
  return read;
}

CountingSettings ReadCountingSettings(const FilePath& file) {
  const FileBytes bytes = ReadFileBytes(file);
  switch (bytes.status) {
    // No file is no fault: the default rule with no problem.
    case FileBytes::Status::kMissing:
      return {};
    case FileBytes::Status::kFailed:
      return {{}, SettingsProblem{SettingsFault::kUnreadable, 0, ""}};
    case FileBytes::Status::kOk:
      break;
  }
  return ParseCountingSettings(bytes.bytes);
}

std::string WithCountingRule(std::string_view text, const CountingRule& rule) {
  // Builds "key = a, b\n"; callers call it only with a non-empty list.
  const auto key_line = [](std::string_view key, const std::vector<std::string>& extensions) {
    std::string line(key);
    line += " =";
    for (std::size_t i = 0; i < extensions.size(); ++i)
      line += (i == 0 ? " " : ", ") + extensions[i];
    return line + "\n";
  };
  std::string ours;
  // An empty list writes no key, so clearing a kind removes its line from the file.
  if (!rule.extra_pictures.empty()) ours += key_line(kPicturesKey, rule.extra_pictures);
  if (!rule.extra_videos.empty()) ours += key_line(kVideosKey, rule.extra_videos);

  std::string kept;
  // The mark is set aside while scanning and put back in front of the result.
  const bool mark = text.starts_with(kByteOrderMark);
  if (mark) text.remove_prefix(kByteOrderMark.size());
  // `written` puts our keys in only once, after the first [counting] header; our keys in any later
  // [counting] section are dropped with nothing added there.
  bool in_counting = false, written = false;
  for (const std::string_view raw : Lines(text)) {
    const std::string_view line = Trimmed(raw);
    if (const std::optional<std::string_view> section = SectionName(line)) {
      in_counting = Lower(*section) == kSection;
      // The raw line is kept, indentation and '\r' included; every kept line ends with '\n', even
      // a last line that had none.
      kept.append(raw) += '\n';
      if (in_counting && !written) {
        kept += ours;
        written = true;
      }
      continue;
    }
    if (in_counting && !IsComment(line)) {
      // A line without '=' is taken whole as its key; keys match case-insensitively, so
      // "EXTRA_PICTURES" is replaced too.
      const std::string key = Lower(Trimmed(line.substr(0, line.find('='))));
      if (key == kPicturesKey || key == kVideosKey) continue;  // ours, written above
    }
    kept.append(raw) += '\n';
  }
  if (!written && !ours.empty()) {
    // Adds a blank line before the new section unless the text is empty, a lone line feed, or
    // already ends in a blank line.
    if (!kept.empty() && kept != "\n" && !kept.ends_with("\n\n")) kept += '\n';
    kept += "[counting]\n" + ours;
  }
  return (mark ? std::string(kByteOrderMark) : std::string()) + kept;
}

bool SaveCountingRule(const FilePath& file, const CountingRule& rule) {
  const FileBytes old = ReadFileBytes(file);
  // A missing file goes on with no bytes and becomes a fresh file holding only our section.
  if (old.status == FileBytes::Status::kFailed) return false;
  if (!IsUtf8(old.bytes)) return false;  // not ours to rewrite
  // The folder is made before writing; if that fails, the file is not touched.
  if (!MakeFolders(file.DirName())) return false;
  return ReplaceDurably(file, WithCountingRule(old.bytes, rule));
}

namespace {
// A function-local static, made on first use, shared by both accessors below.
std::optional<FilePath>& Override() {
  static std::optional<FilePath> file;
  return file;
}
}  // namespace

// Passing nullopt clears the override, so SettingsFile() is used again.
void OverrideSettingsFile(std::optional<FilePath> file) { Override() = std::move(file); }

const std::optional<FilePath>& SettingsFileOverride() { return Override(); }

LoadedSettings LoadCountingSettings() {
  LoadedSettings loaded;
  // The override wins over the platform's place.
  loaded.file = SettingsFileOverride() ? SettingsFileOverride() : SettingsFile();
  // With no place at all, the settings stay the default rule with no problem.
  if (loaded.file) loaded.settings = ReadCountingSettings(*loaded.file);
  return loaded;
}

}  // namespace fenmarrow
