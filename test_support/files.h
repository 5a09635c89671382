// Making and naming the files of a test's temporary folder, the same way in
// every test binary, long paths and odd names included.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "test_support/platform_fixture.h"

namespace fenmarrow::test {

// The path for a UTF-8 text, whatever the platform's narrow encoding.
// "相册/a.jpg" → the path of 相册\a.jpg on Windows, 相册/a.jpg on Linux.
inline std::filesystem::path Utf8Path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The UTF-8 text of a path. Utf8Of(Utf8Path("专辑")) == "专辑".
inline std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Makes every missing folder down to `path`. ("/tmp/t/a/b") → a and b made.
::testing::AssertionResult MakeFolders(const std::filesystem::path& path);

// Makes `path` with exactly `size` bytes, and the folders above it. Up to
// 1 MiB the bytes are the file's own (its path, repeated), so that a
// checksum tells every file from every other; beyond that the file is a hole
// where the file system allows, so that a test can afford gigabytes.
// (".../a.jpg", 1024) → a 1024-byte file.
::testing::AssertionResult MakeFile(const std::filesystem::path& path, std::uintmax_t size);

// The names in `folder`, in UTF-8 ("<no text>" for a name that is none);
// folders end with "/", links never do. A folder that cannot be listed fails
// the test. → {"Summer [1P-2 B]/", "loose.jpg"}
std::set<std::string> Names(const std::filesystem::path& folder);

// The names in `folder` in the order the pass visits its sets in: sorted as
// file managers sort, whatever order the platform lists them in.
// → {"loose.jpg", "Summer", "Trip"}
std::vector<std::string> ListingOrder(const std::filesystem::path& folder);

// The shown form of a name on disk: UTF-16, bytes that are no UTF-8 as U+FFFD.
std::u16string ShownName(const NativeName& name);

// Puts `entries` in the order the pass lists a folder's entries.
void SortAsListed(std::vector<FolderEntry>& entries);

}  // namespace fenmarrow::test
