// Places that look like a library and are none: a temporary copy an archive
// program made, and a camera's card.
#include <algorithm>
#include <array>
#include <string_view>

#include "fsquery/path_key.h"
#include "safety/system_folders.h"
#include "text/case_fold.h"

namespace fenmarrow {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Whether a folder's name, found right inside a temporary folder, is one an
// archive program makes there for what it opens from an archive.
bool IsArchiveProgramsFolder(std::u16string_view name) {
  // Upper-cased as the file system folds names, for the patterns below.
  const std::u16string upper = UpperCaseForNames(name);
  // Explorer: "Temp1_<archive>.zip", the digit counting the archives open.
  if (upper.starts_with(u"TEMP") && upper.size() > 5) {
    std::size_t at = 4;
    while (at < upper.size() && IsDigit(upper[at])) ++at;
    if (at > 4 && at < upper.size() && upper[at] == u'_') return true;
  }
  // WinRAR (Rar$EXa…, Rar$DIa…), HaoZip (HZ$…), 360 (360zip$…), Bandizip
  // (BNZ.…), 7-Zip (7zO followed by hex digits).
  static constexpr std::u16string_view kPrefixes[] = {u"RAR$", u"HZ$", u"360ZIP$", u"BNZ."};
  for (const std::u16string_view prefix : kPrefixes) {
    if (upper.starts_with(prefix) && upper.size() > prefix.size()) return true;
  }
  if (upper.starts_with(u"7ZO") && upper.size() > 3) {
    return std::all_of(upper.begin() + 3, upper.end(),
                       [](char16_t c) { return IsDigit(c) || (c >= u'A' && c <= u'F'); });
  }
  return false;
}

// The folders cameras write at the root of their cards.
constexpr std::u16string_view kCameraFolders[] = {u"DCIM", u"MISC", u"PRIVATE", u"AVCHD",
                                                  u"MP_ROOT"};

bool IsCameraFolderName(std::u16string_view name) {
  const std::u16string upper = UpperCaseForNames(name);
  return std::find(std::begin(kCameraFolders), std::end(kCameraFolders), upper) !=
         std::end(kCameraFolders);
}

// Whether the PathKey `key` is a volume root: a drive's root or a share's
// (Windows rules), or a mount point the facts list.
bool IsVolumeRoot(const std::u16string& key, const SystemFolders& facts) {
  if (facts.rules == PathStyle::kWindows && RootLength(key, facts.rules) >= key.size()) {
    return true;
  }
  return std::any_of(facts.volume_roots.begin(), facts.volume_roots.end(),
                     [&](const std::u16string& root) {
                       return !root.empty() && PathKey(root, facts.rules) == key;
                     });
}

std::u16string Join(const std::u16string& folder, std::u16string_view name, PathStyle rules) {
  const char16_t separator = rules == PathStyle::kWindows ? u'\\' : u'/';
  std::u16string path = folder;
  if (!path.empty() && path.back() != separator) path.push_back(separator);
  return path.append(name);
}

}  // namespace

bool InArchiveCopy(std::u16string_view base, const SystemFolders& facts) {
  const std::u16string key = PathKey(base, facts.rules);
  for (const std::u16string& temp : facts.temp_folders) {
    if (temp.empty()) continue;
    const std::u16string temp_key = PathKey(temp, facts.rules);
    if (key.size() <= temp_key.size() || !IsAtOrBelow(key, temp_key, facts.rules)) continue;
    // The folder right inside the temporary one that holds the base.
    std::u16string_view rest = std::u16string_view(key).substr(temp_key.size());
    while (!rest.empty() && IsSeparator(rest.front(), facts.rules)) rest.remove_prefix(1);
    std::size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end], facts.rules)) ++end;
    if (IsArchiveProgramsFolder(rest.substr(0, end))) return true;
  }
  return false;
}

bool OnCameraCard(std::u16string_view base, const SystemFolders& facts,
                  const std::function<bool(std::u16string_view folder)>& is_folder) {
  // From the base up to its root: a card's root holding DCIM is the base, or
  // holds the camera's folder the base is in.
  std::u16string folder = PathKey(base, facts.rules);
  std::u16string child;  // the folder one level below `folder` on the way
  for (;;) {
    if (IsVolumeRoot(folder, facts)) {
      const bool card = is_folder && is_folder(Join(folder, u"DCIM", facts.rules));
      return card && (child.empty() || IsCameraFolderName(BaseNameOf(child, facts.rules)));
    }
    std::u16string parent = DirNameOf(folder, facts.rules);
    if (parent.empty() || parent == folder) return false;
    child = std::move(folder);
    folder = std::move(parent);
  }
}

}  // namespace fenmarrow
