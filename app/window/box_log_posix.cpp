/*
 * Takes an environment variable's bytes unchanged as a path; a variable that is set but empty
 * counts as unset.
 */
#include <cstdlib>

#include "app/window/box_log.h"

namespace fenmarrow {

std::optional<std::filesystem::path> PathInEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace fenmarrow
