#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "tagging/system_folders.h"

namespace fenmarrow {
namespace {

// The top-level folders of the system: a base folder there is refused.
constexpr const char* kSystemFolders[] = {"/usr", "/etc", "/var",  "/opt", "/boot",
                                          "/bin", "/lib", "/sbin", "/srv", "/root"};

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

}  // namespace

SystemFolders ReadSystemFolders() {
  SystemFolders facts;
  facts.rules = PathRules::kPosix;
  const std::string home = HomeFolder();

  std::vector<std::u16string> system;
  for (const char* folder : kSystemFolders) AddBothForms(system, folder);
  for (const std::u16string& folder : system) {
    facts.refused.push_back({folder, BaseRefusal::kSystemFolder});
  }
  facts.refused.push_back({u"/", BaseRefusal::kSystemRoot});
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

std::u16string ComparablePath(const FilePath& folder) {
  return Utf16OrEmpty(Resolved(folder.value()));
}

}  // namespace fenmarrow
