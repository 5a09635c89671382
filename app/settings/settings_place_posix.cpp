#include <cstdlib>

#include "app/settings/counting_settings.h"

namespace fenmarrow {

std::optional<FilePath> SettingsFile() {
  // The XDG rule: a relative XDG_CONFIG_HOME is invalid and ignored.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') {
    return FilePath(config).Append("fenmarrow").Append("fenmarrow.ini");
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return std::nullopt;
  return FilePath(home).Append(".config").Append("fenmarrow").Append("fenmarrow.ini");
}

}  // namespace fenmarrow
