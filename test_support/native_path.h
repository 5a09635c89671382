// The program's own path type for a path or a name a test made, for the
// test binaries that link fsquery/.
#pragma once

#include <filesystem>
#include <string>

#include "fsquery/file_path.h"
#include "test_support/files.h"

namespace fenmarrow::test {

// The native path of a fixture path, as the program carries a library.
// (tmp / "图库") → the same folder as a FilePath.
inline FilePath PathOf(const std::filesystem::path& path) {
  return FilePath::FromUtf16(path.u16string()).value();
}

// A name in UTF-8 as it is on disk. ("专辑") → its UTF-8 bytes on Linux, its
// UTF-16 units on Windows.
inline NativeString NameOf(const std::string& utf8) { return PathOf(Utf8Path(utf8)).value(); }

}  // namespace fenmarrow::test
