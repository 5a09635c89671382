#include "test_support/scoped_temp_dir.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

#include "test_support/files.h"
#include "test_support/platform_fixture.h"

namespace fenmarrow::test {

ScopedTempDir::~ScopedTempDir() { Delete(); }

::testing::AssertionResult ScopedTempDir::CreateUniqueTempDir(std::string_view utf8_label) {
  std::error_code error;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error) {
    return ::testing::AssertionFailure() << "no temporary folder: " << error.message();
  }
  return CreateUniqueTempDirUnderPath(temp, utf8_label);
}

::testing::AssertionResult ScopedTempDir::CreateUniqueTempDirUnderPath(
    const std::filesystem::path& parent, std::string_view utf8_label) {
  if (IsValid()) return ::testing::AssertionFailure() << "already holds " << path_;
  std::random_device seed;
  std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  std::error_code error;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char part[17];
    std::snprintf(part, sizeof part, "%016llx", static_cast<unsigned long long>(random()));
    const std::filesystem::path path = parent / Utf8Path(std::string(utf8_label) + "-" + part);
    // create_directory answers false, without an error, when the name is
    // taken: only a folder this call made is ours.
    if (std::filesystem::create_directory(path, error)) {
      path_ = path;
      return ::testing::AssertionSuccess();
    }
    if (error) break;
  }
  return ::testing::AssertionFailure() << "cannot make a fresh folder in " << parent << ": "
                                       << (error ? error.message() : "every name tried was taken");
}

bool ScopedTempDir::Delete() {
  if (!IsValid()) return true;
  RemoveTree(path_);
  std::error_code error;
  const bool gone = !std::filesystem::exists(std::filesystem::symlink_status(path_, error));
  if (gone) path_.clear();
  return gone;
}

std::filesystem::path ScopedTempDir::Take() {
  std::filesystem::path taken;
  taken.swap(path_);
  return taken;
}

}  // namespace fenmarrow::test
