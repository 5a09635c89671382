// MoveFileExW without MOVEFILE_REPLACE_EXISTING refuses a name that is
// taken, so that a rename on Windows need not look at its new name first.
// Under Wine the rename asks a probe whether it replaces an empty folder
// there; the probe must agree with what MoveFileExW does here.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tagging/folder_rename_seam.h"
#include "test_support/temp_tree.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;

using MoveFolderCall = test::LibraryTest;

TEST_F(MoveFolderCall, RefusesANameTakenByAnEmptyFolderOrAFile) {
  static const struct {
    const char* label;
    bool taken_by_file;
    std::set<std::string> names_after;
  } kCases[] = {
      {"an empty folder", false, {"S/", "T/"}},
      {"a file", true, {"S/", "T"}},
  };
  int row = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::string folder = "row" + std::to_string(++row);
    File(folder + "/S/a.jpg", 5);
    if (c.taken_by_file) {
      File(folder + "/T", 3);
    } else {
      Folder(folder + "/T");
    }
    const fs::path at = base_ / folder;
    const BOOL moved = MoveFileExW((at / "S").c_str(), (at / "T").c_str(), 0);
    const DWORD error = moved ? 0 : GetLastError();
    // Windows documents the refusal; Wine 8 refuses too, on its host.
    EXPECT_FALSE(moved);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(test::Names(at), c.names_after);
    if (!c.taken_by_file) {
      EXPECT_EQ(RenameLooksAtNewNameFirst(), moved != FALSE)
          << "the rename's probe and MoveFileExW disagree on an empty folder";
    }
  }
}

}  // namespace
}  // namespace fenmarrow
