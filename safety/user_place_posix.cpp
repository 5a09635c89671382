#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "safety/user_place.h"

namespace fenmarrow {
namespace {

// As the safety rules find the home folder: $HOME, else the password entry.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return "";
}

}  // namespace

std::vector<UserPlaceFolder> UserPlaceFolders() {
  const std::string home = HomeFolder();
  if (home.empty() || home == "/") return {};
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string config_home =
      config != nullptr && config[0] == '/' ? std::string(config) : home + "/.config";
  std::ifstream in(config_home + "/user-dirs.dirs", std::ios::binary);
  // No file: the desktop alone, at its default place.
  const std::string text = in ? std::string(std::istreambuf_iterator<char>(in), {}) : "";
  std::vector<UserPlaceFolder> folders;
  for (UserDir& dir : ParseUserPlaces(text, home)) {
    folders.push_back({dir.place, FilePath(std::move(dir.folder))});
  }
  return folders;
}

}  // namespace fenmarrow
