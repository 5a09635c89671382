#include "tagging/system_folders.h"

#include <algorithm>

namespace fenmarrow {
namespace {

// Upper case for the letters a path on Windows is likely to hold: ASCII,
// Latin-1, Latin Extended-A, Greek and Cyrillic. The file system ignores case
// for all of Unicode; user and folder names beyond these scripts are compared
// exactly, which keeps a folder rather than missing one only when the two
// spellings differ in case.
char16_t FoldUpper(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  if (c < 0xE0) return c;
  if (c <= 0xFE) return c == 0xF7 ? c : static_cast<char16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x137) return static_cast<char16_t>(c & ~1u);
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
    return (c & 1u) ? c : static_cast<char16_t>(c - 1);
  }
  if (c >= 0x14A && c <= 0x177) return static_cast<char16_t>(c & ~1u);
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x3B1 && c <= 0x3C9) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  return c;
}

bool IsSeparator(char16_t c, PathRules rules) {
  return c == u'/' || (rules == PathRules::kWindows && c == u'\\');
}

}  // namespace

std::u16string PathKey(std::u16string_view path, PathRules rules) {
  std::u16string key;
  std::size_t start = 0;
  if (rules == PathRules::kWindows) {
    if (path.substr(0, 8) == u"\\\\?\\UNC\\") {
      key = u"\\\\";
      start = 8;
    } else if (path.substr(0, 4) == u"\\\\?\\") {
      start = 4;
    } else if (path.size() >= 2 && IsSeparator(path[0], rules) && IsSeparator(path[1], rules)) {
      key = u"\\\\";  // a share: \\server\share
      start = 2;
    }
  }
  const char16_t separator = rules == PathRules::kWindows ? u'\\' : u'/';
  const std::size_t prefix = key.size();
  for (std::size_t i = start; i < path.size(); ++i) {
    const char16_t c = path[i];
    if (IsSeparator(c, rules)) {
      if (key.size() == prefix || key.back() != separator) key.push_back(separator);
    } else {
      key.push_back(rules == PathRules::kWindows ? FoldUpper(c) : c);
    }
  }
  // A trailing separator goes, but a root keeps its own: "/" and "C:\".
  const bool drive_root = rules == PathRules::kWindows && key.size() == 3 && key[1] == u':';
  if (key.size() > prefix + 1 && key.back() == separator && !drive_root) key.pop_back();
  return key;
}

BaseRefusal RefusedBase(std::u16string_view base, const SystemFolders& facts) {
  if (base.empty()) return BaseRefusal::kNone;
  const std::u16string key = PathKey(base, facts.rules);
  for (const SystemFolders::Refused& refused : facts.refused) {
    if (!refused.path.empty() && PathKey(refused.path, facts.rules) == key) return refused.why;
  }
  return BaseRefusal::kNone;
}

bool IsKeptFolder(std::u16string_view path, const SystemFolders& facts) {
  if (path.empty()) return false;
  const std::u16string key = PathKey(path, facts.rules);
  return std::any_of(facts.kept.begin(), facts.kept.end(), [&](const std::u16string& kept) {
    return !kept.empty() && PathKey(kept, facts.rules) == key;
  });
}

std::u16string ComparableKey(const FilePath& folder) {
  const PathRules rules = FilePath::kSeparator == '/' ? PathRules::kPosix : PathRules::kWindows;
  return PathKey(ComparablePath(folder), rules);
}

std::vector<std::string> ParseUserDirs(std::string_view text, std::string_view home) {
  std::vector<std::string> folders;
  std::size_t line_start = 0;
  while (line_start < text.size()) {
    std::size_t line_end = text.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = text.size();
    std::string_view line = text.substr(line_start, line_end - line_start);
    line_start = line_end + 1;

    const auto skip_blanks = [&line] {
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    skip_blanks();
    if (line.substr(0, 4) != "XDG_") continue;
    const std::size_t name_end = line.find("_DIR");
    if (name_end == std::string_view::npos || name_end == 4) continue;
    line.remove_prefix(name_end + 4);
    skip_blanks();
    if (line.empty() || line.front() != '=') continue;
    line.remove_prefix(1);
    skip_blanks();
    if (line.empty() || line.front() != '"') continue;
    line.remove_prefix(1);

    std::string folder;
    bool relative = false;
    if (line.substr(0, 5) == "$HOME") {
      line.remove_prefix(5);
      relative = true;
      // "$HOME" and "$HOME/" alone mean: no such folder.
      if (line.substr(0, 1) == "/") line.remove_prefix(1);
    } else if (line.substr(0, 1) != "/") {
      continue;
    }
    // Up to the closing quote, or the end of the line as xdg-user-dir reads it.
    for (std::size_t i = 0; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      folder.push_back(line[i]);
    }
    if (relative) {
      if (folder.empty()) continue;
      folder = std::string(home) + "/" + folder;
    }
    folders.push_back(std::move(folder));
  }
  return folders;
}

}  // namespace fenmarrow
