#include "safety/system_folders.h"

#include <algorithm>

#include "fsquery/path_key.h"

namespace fenmarrow {
namespace {

// Calls `each` with every line of `text`, without its '\n'.
template <typename Each>
void ForEachLine(std::string_view text, Each each) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    each(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

namespace {

// Whether a folder on the way from `from` to the end of `key` is marked
// hidden, as `mark_of` tells. The system mark of a kept folder does not count.
bool HiddenOnTheWay(const std::u16string& key, std::size_t from, const SystemFolders& facts,
                    const std::function<HiddenMark(std::u16string_view folder)>& mark_of) {
  const char16_t separator = facts.rules == PathStyle::kWindows ? u'\\' : u'/';
  while (from < key.size()) {
    std::size_t end = key.find(separator, from);
    if (end == std::u16string::npos) end = key.size();
    const std::u16string_view folder = std::u16string_view(key).substr(0, end);
    const HiddenMark mark = mark_of(folder);
    if (mark == HiddenMark::kHidden) return true;
    if (mark == HiddenMark::kSystem && !IsKeptFolder(folder, facts)) return true;
    from = end + 1;
  }
  return false;
}

}  // namespace

BaseRefusal RefusedBase(std::u16string_view base, const SystemFolders& facts,
                        const std::function<HiddenMark(std::u16string_view folder)>& mark_of) {
  if (base.empty()) return BaseRefusal::kNone;
  const std::u16string key = PathKey(base, facts.rules);
  for (const SystemFolders::Refused& refused : facts.refused) {
    if (!refused.path.empty() && PathKey(refused.path, facts.rules) == key) return refused.why;
  }
  // The deepest tree that holds the base decides: the user's temporary
  // folder lies in the refused AppData, and a program's folder could lie in
  // an allowed one. The marks count from the root on, or from inside an
  // allowed tree on: the user's temporary folder lies in the hidden AppData.
  std::size_t allowed_depth = 0;
  for (const std::u16string& tree : facts.allowed_trees) {
    const std::u16string tree_key = PathKey(tree, facts.rules);
    if (!tree.empty() && IsAtOrBelow(key, tree_key, facts.rules)) {
      allowed_depth = std::max(allowed_depth, tree_key.size());
    }
  }
  for (const SystemFolders::Refused& refused : facts.refused) {
    if (!refused.tree || refused.path.empty()) continue;
    const std::u16string tree_key = PathKey(refused.path, facts.rules);
    if (tree_key.size() > allowed_depth && IsAtOrBelow(key, tree_key, facts.rules)) {
      return BaseRefusal::kInsideSystemFolder;
    }
  }
  if (InArchiveCopy(base, facts)) return BaseRefusal::kInArchive;
  const std::size_t marks_from =
      std::max(RootLength(key, facts.rules), allowed_depth == 0 ? 0 : allowed_depth + 1);
  if (mark_of && HiddenOnTheWay(key, marks_from, facts, mark_of)) return BaseRefusal::kHiddenFolder;
  return BaseRefusal::kNone;
}

namespace {

// Whether `key` (a PathKey) names a DCIM folder at the root of a drive or of
// one of the volume roots. Cameras write DCIM in capitals, but a FAT card
// may be mounted to show it in lower case.
bool IsCameraFolder(const std::u16string& key, const SystemFolders& facts) {
  const std::u16string parent = DirNameOf(key, facts.rules);
  if (parent.empty()) return false;
  std::u16string_view name = std::u16string_view(key).substr(parent.size());
  while (!name.empty() && IsSeparator(name.front(), facts.rules)) name.remove_prefix(1);
  if (name.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    const char16_t c =
        name[i] >= u'a' && name[i] <= u'z' ? static_cast<char16_t>(name[i] - 0x20) : name[i];
    if (c != u"DCIM"[i]) return false;
  }
  if (facts.rules == PathStyle::kWindows && parent.size() == 3 && parent[1] == u':') return true;
  return std::any_of(facts.volume_roots.begin(), facts.volume_roots.end(),
                     [&](const std::u16string& root) {
                       return !root.empty() && PathKey(root, facts.rules) == parent;
                     });
}

}  // namespace

bool IsKeptFolder(std::u16string_view path, const SystemFolders& facts) {
  if (path.empty()) return false;
  const std::u16string key = PathKey(path, facts.rules);
  if (IsCameraFolder(key, facts)) return true;
  return std::any_of(facts.kept.begin(), facts.kept.end(), [&](const std::u16string& kept) {
    return !kept.empty() && PathKey(kept, facts.rules) == key;
  });
}

std::vector<std::string> ParseMountPoints(std::string_view mountinfo) {
  std::vector<std::string> points;
  ForEachLine(mountinfo, [&points](std::string_view line) {
    // Fields are separated by single spaces: id, parent, major:minor, root,
    // then the mount point.
    for (int field = 0; field < 4 && !line.empty(); ++field) {
      const std::size_t space = line.find(' ');
      line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    }
    const std::string_view escaped = line.substr(0, line.find(' '));
    if (escaped.empty() || escaped.front() != '/') return;
    std::string point;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
      const auto is_octal = [&](std::size_t at) {
        return at < escaped.size() && escaped[at] >= '0' && escaped[at] <= '7';
      };
      if (escaped[i] == '\\' && is_octal(i + 1) && is_octal(i + 2) && is_octal(i + 3)) {
        point.push_back(static_cast<char>((escaped[i + 1] - '0') * 64 + (escaped[i + 2] - '0') * 8 +
                                          (escaped[i + 3] - '0')));
        i += 3;
      } else {
        point.push_back(escaped[i]);
      }
    }
    points.push_back(std::move(point));
  });
  return points;
}

std::vector<std::string> ParseUserDirs(std::string_view text, std::string_view home) {
  std::vector<std::string> folders;
  ForEachLine(text, [&folders, home](std::string_view line) {
    const auto skip_blanks = [&line] {
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    skip_blanks();
    if (line.substr(0, 4) != "XDG_") return;
    const std::size_t name_end = line.find("_DIR");
    if (name_end == std::string_view::npos || name_end == 4) return;
    line.remove_prefix(name_end + 4);
    skip_blanks();
    if (line.empty() || line.front() != '=') return;
    line.remove_prefix(1);
    skip_blanks();
    if (line.empty() || line.front() != '"') return;
    line.remove_prefix(1);

    std::string folder;
    bool relative = false;
    if (line.substr(0, 5) == "$HOME") {
      line.remove_prefix(5);
      relative = true;
      // "$HOME" and "$HOME/" alone mean: no such folder.
      if (line.substr(0, 1) == "/") line.remove_prefix(1);
    } else if (line.substr(0, 1) != "/") {
      return;
    }
    // Up to the closing quote, or the end of the line as xdg-user-dir reads it.
    for (std::size_t i = 0; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      folder.push_back(line[i]);
    }
    if (relative) {
      if (folder.empty()) return;
      folder = std::string(home) + "/" + folder;
    }
    folders.push_back(std::move(folder));
  });
  return folders;
}

}  // namespace fenmarrow
