// A folder of a test's own in the system's temporary folder, removed with
// everything in it when the object goes (Chromium's base::ScopedTempDir).
// Its name is fresh for every run and made exclusively, so that two runs of
// one test binary at once (two checkouts on one machine, ctest -j) never
// share or clear each other's folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

namespace fenmarrow::test {

class ScopedTempDir {
 public:
  ScopedTempDir() = default;
  ~ScopedTempDir();  // Delete()
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  // Makes a folder named `label`, a dash and a random part that no folder
  // there had, in the temporary folder or in `parent`; the reason when none
  // could be made. ("fenmarrow") → /tmp/fenmarrow-3f9c01d2a4b7e655.
  // A label that leaves ASCII ("fsq-专辑") makes every path below it do so.
  ::testing::AssertionResult CreateUniqueTempDir(std::string_view utf8_label = "fenmarrow");
  ::testing::AssertionResult CreateUniqueTempDirUnderPath(
      const std::filesystem::path& parent, std::string_view utf8_label = "fenmarrow");

  // Removes the folder and all below it (long paths, odd names and locked
  // folders included; links are removed, not followed). True when it is gone.
  bool Delete();

  // The folder, which stays where it is after this object goes. Empty after.
  std::filesystem::path Take();

  const std::filesystem::path& GetPath() const { return path_; }
  bool IsValid() const { return !path_.empty(); }

 private:
  std::filesystem::path path_;
};

}  // namespace fenmarrow::test
