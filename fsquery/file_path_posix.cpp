#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "fsquery/file_path.h"

namespace fenmarrow {

std::optional<FilePath> MakeAbsolute(const FilePath& path) {
  const NativeString& given = path.value();
  if (given.empty()) return std::nullopt;
  const std::unique_ptr<char, decltype(&free)> real(realpath(given.c_str(), nullptr), &free);
  if (real) return FilePath(real.get());
  if (given.front() == '/') return path;
  std::vector<char> buffer(256);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() >= (1u << 20)) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
  return FilePath(buffer.data()).Append(given);
}

}  // namespace fenmarrow
