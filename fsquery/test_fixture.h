// The fixtures of the fsquery tests (fsquery_test and queries_test): a
// temporary tree, and the platform work that std::filesystem cannot do the
// same way on Linux and Windows.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "test_support/files.h"
#include "text/byte_buffer.h"
#include "text/codepage.h"

namespace fenmarrow::test {

// A real folder under the temporary directory, removed with all its content.
// Its own name holds 专辑, so that every path below it leaves ASCII.
// tree.File("a/b.jpg", 3) makes a 3-byte file in the existing folder a;
// tree.Text("a") is that folder's path in code page 936, as the query
// functions take it ("<not 936>" when 936 cannot hold it).
class TempTree {
 public:
  TempTree() {
    static int serial = 0;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::error_code error;
    root_ = std::filesystem::temp_directory_path(error) /
            Utf8Path("fenmarrow-fsq-" + std::to_string(stamp) + "-" + std::to_string(++serial) +
                     "-\xE4\xB8\x93\xE8\xBE\x91");  // 专辑
    std::filesystem::create_directories(root_, error);
  }
  ~TempTree() {
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path Path(std::string_view relative_utf8) const {
    return root_ / Utf8Path(std::string(relative_utf8));
  }
  GbkText Text(std::string_view relative_utf8) const {
    const std::filesystem::path path = relative_utf8.empty() ? root_ : Path(relative_utf8);
    return Utf16ToCp936(path.u16string(), Conversion::kExact).value_or("<not 936>");
  }
  bool File(std::string_view relative_utf8, std::size_t size) const {
    std::ofstream out(Path(relative_utf8), std::ios::binary);
    out << std::string(size, 'x');
    out.close();
    return !out.fail();
  }
  bool Folder(std::string_view relative_utf8) const {
    std::error_code error;
    return std::filesystem::create_directories(Path(relative_utf8), error);
  }

 private:
  std::filesystem::path root_;
};

// True on the Windows build (running natively or under Wine).
bool IsWindowsBuild();

// Makes `path` a file of `size` bytes that occupies (almost) no disk space.
// (dir / "big.bin", 5 GiB) → true, and a 5368709120-byte file.
bool MakeSparseFile(const std::filesystem::path& path, std::int64_t size);

// Gives the entry the platform's hidden mark (a no-op on Linux, where the
// leading dot of the name is the mark). False when it could not.
bool MarkHidden(const std::filesystem::path& path);

// Creates a file in `folder` whose name is not valid on disk in the usual
// sense: bytes that are not UTF-8 on Linux, a lone surrogate on Windows.
// False when the platform refuses such a name.
bool MakeFileWithBrokenName(const std::filesystem::path& folder);

// Makes `link` a symbolic link to the folder or file `target`. False when
// the platform cannot make one here (Wine pretends to, so the link is
// checked afterwards).
bool MakeFolderLink(const std::filesystem::path& target, const std::filesystem::path& link);
bool MakeFileLink(const std::filesystem::path& target, const std::filesystem::path& link);

// Makes `path` a FIFO (a named pipe). False where the platform has none in
// its file system (Windows).
bool MakeFifo(const std::filesystem::path& path);

// Runs `work` in a child process without root's rights (as "nobody") and
// returns its result; runs it directly when the process has no such rights
// to lose. nullopt when that is impossible here (Windows, or a failed fork).
std::optional<std::int64_t> RunUnprivileged(const std::function<std::int64_t()>& work);

}  // namespace fenmarrow::test
