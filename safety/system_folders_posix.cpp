#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "fsquery/dir_entries.h"
#include "fsquery/path_key.h"
#include "safety/system_folders.h"
#include "text/utf8.h"

namespace fenmarrow {
namespace {

// The system's trees: a base folder there or anywhere below is refused.
// (/lib32, /libx32 and the like are found in / itself.)
constexpr const char* kSystemTrees[] = {"/usr", "/etc",  "/var", "/boot", "/opt", "/bin", "/sbin",
                                        "/lib", "/proc", "/sys", "/dev",  "/run", "/snap"};
// Refused as themselves only: what lies below them is users' (/home/ann,
// /srv/photos); /tmp and /var/tmp themselves hold other programs' folders.
constexpr const char* kSystemFolders[] = {"/home", "/root", "/srv", "/tmp", "/var/tmp"};
// Users' own places below the trees: scratch space, the cards that udisks
// mounts in /run/media, and the homes and mounts that /home, /mnt and /media
// link into /var on image-based systems (Fedora Silverblue).
constexpr const char* kUsersPlaces[] = {"/var/tmp", "/run/media", "/home", "/media",
                                        "/mnt",     "/srv",       "/tmp"};

// The path with its links resolved, or as given when it cannot be.
std::string Resolved(const std::string& path) {
  std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
  return real ? std::string(real.get()) : path;
}

std::u16string Utf16OrEmpty(const std::string& path) {
  return NameToUtf16(path).value_or(std::u16string());
}

std::string HomeFolder() {
  const char* home = getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return "";
}

std::optional<std::string> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Adds the path as written and, when links lead elsewhere, as resolved, so
// that /bin matches on a system where it is a link to /usr/bin.
void AddBothForms(std::vector<std::u16string>& to, const std::string& path) {
  to.push_back(Utf16OrEmpty(path));
  const std::string real = Resolved(path);
  if (real != path) to.push_back(Utf16OrEmpty(real));
}

// The /lib* folders of this system: /lib32, /lib64, /libx32, ...
std::vector<std::string> LibraryFolders() {
  std::vector<std::string> found;
  for (const DirEntry& entry : DirEntries(FilePath("/"))) {
    const std::string& name = entry.native_name;
    if (name.rfind("lib", 0) == 0) found.push_back("/" + name);
  }
  return found;
}

}  // namespace

SystemFolders ReadSystemFolders() {
  SystemFolders facts;
  facts.rules = PathStyle::kPosix;
  const std::string home = HomeFolder();

  std::vector<std::u16string> trees;
  for (const char* folder : kSystemTrees) AddBothForms(trees, folder);
  for (const std::string& folder : LibraryFolders()) AddBothForms(trees, folder);
  std::vector<std::u16string> system;
  for (const char* folder : kSystemFolders) AddBothForms(system, folder);
  for (const std::u16string& folder : system) {
    facts.refused.push_back({folder, BaseRefusal::kSystemFolder});
  }
  for (const std::u16string& folder : trees) {
    facts.refused.push_back({folder, BaseRefusal::kSystemFolder, true});
  }
  facts.refused.push_back({u"/", BaseRefusal::kSystemRoot});
  for (const char* place : kUsersPlaces) AddBothForms(facts.allowed_trees, place);
  // Where archive managers open what they show from inside an archive.
  for (const char* temp : {"/tmp", "/var/tmp"}) AddBothForms(facts.temp_folders, temp);
  const char* tmpdir = getenv("TMPDIR");
  if (tmpdir != nullptr && tmpdir[0] == '/') AddBothForms(facts.temp_folders, tmpdir);
  // A home placed below a tree (/var/lib/someone) is its user's all the same.
  if (!home.empty() && home != "/") AddBothForms(facts.allowed_trees, home);
  if (const auto mounts = ReadWhole("/proc/self/mountinfo")) {
    for (const std::string& point : ParseMountPoints(*mounts)) {
      facts.volume_roots.push_back(Utf16OrEmpty(point));
    }
  }

  if (!home.empty() && home != "/") {
    std::vector<std::u16string> homes;
    AddBothForms(homes, home);
    for (const std::u16string& folder : homes) {
      facts.refused.push_back({folder, BaseRefusal::kUserHome});
      facts.kept.push_back(folder);
    }
    const char* config = getenv("XDG_CONFIG_HOME");
    const std::string config_home =
        config != nullptr && config[0] == '/' ? std::string(config) : home + "/.config";
    if (const auto text = ReadWhole(config_home + "/user-dirs.dirs")) {
      for (const std::string& folder : ParseUserDirs(*text, home)) {
        AddBothForms(facts.kept, folder);
      }
    }
  }
  return facts;
}

HiddenMark ReadHiddenMark(std::u16string_view path) {
  const std::u16string name = BaseNameOf(path, PathStyle::kPosix);
  if (name.empty() || name[0] != u'.' || IsDotOrDotDot(name)) return HiddenMark::kNone;
  return HiddenMark::kHidden;
}

}  // namespace fenmarrow
