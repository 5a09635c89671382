#include "safety/user_place.h"

#include <optional>

#include "safety/system_folders.h"

namespace fenmarrow {
namespace {

struct UserDirName {
  UserPlace place;
  std::string_view key;  // as user-dirs.dirs names it
};

constexpr UserDirName kUserDirNames[] = {
    {UserPlace::kDesktop, "XDG_DESKTOP_DIR"},
    {UserPlace::kDownloads, "XDG_DOWNLOAD_DIR"},
    {UserPlace::kDocuments, "XDG_DOCUMENTS_DIR"},
};

// The lines of `text` that set `key`, and nothing else, so that
// ParseUserDirs reads that one folder the way it reads them all.
std::string LinesOf(std::string_view text, std::string_view key) {
  std::string lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::string_view start = line;
    while (!start.empty() && (start.front() == ' ' || start.front() == '\t')) {
      start.remove_prefix(1);
    }
    if (start.substr(0, key.size()) != key) continue;
    const std::string_view after = start.substr(key.size());
    if (!after.empty() && after.front() != ' ' && after.front() != '\t' && after.front() != '=') {
      continue;  // a longer name that begins alike
    }
    lines.append(line).push_back('\n');
  }
  return lines;
}

}  // namespace

std::vector<UserDir> ParseUserPlaces(std::string_view user_dirs, std::string_view home) {
  std::vector<UserDir> dirs;
  for (const UserDirName& name : kUserDirNames) {
    const std::vector<std::string> folders = ParseUserDirs(LinesOf(user_dirs, name.key), home);
    // As xdg-user-dir reads the file: the last line that names it wins.
    if (!folders.empty()) {
      dirs.push_back({name.place, folders.back()});
    } else if (name.place == UserPlace::kDesktop && !home.empty()) {
      dirs.push_back({name.place, std::string(home) + "/Desktop"});
    }
  }
  return dirs;
}

UserPlace UserPlaceOf(const Library& library, const std::vector<UserPlaceFolder>& places) {
  for (const UserPlaceFolder& place : places) {
    // By its path as the system names it, or by what it is: a desktop the
    // user reached through a link is the desktop all the same.
    if (library.IsSameFolder(place.folder, IdentityOf(place.folder))) return place.place;
  }
  return UserPlace::kNone;
}

}  // namespace fenmarrow
