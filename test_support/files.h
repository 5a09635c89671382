// Making and naming the files of a test's temporary folder, the same way in
// every test binary.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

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

// Makes `path` with exactly `size` bytes, and the folders above it. The first
// byte is 'x'; the rest is a hole where the file system allows, so that a
// test can afford gigabytes. (".../a.jpg", 1024) → a 1024-byte file.
inline void MakeSizedFile(const std::filesystem::path& path, std::uintmax_t size) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).put('x');
  std::filesystem::resize_file(path, size);
}

}  // namespace fenmarrow::test
