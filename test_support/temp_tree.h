// A real folder tree for a test: a fresh temporary folder (ScopedTempDir),
// removed with everything in it, and the files and folders made in it by
// their paths relative to it, in UTF-8. LibraryTest is the fixture of the
// tests that run the pass: a base folder of picture sets in such a tree.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "test_support/files.h"
#include "test_support/platform_fixture.h"
#include "test_support/scoped_temp_dir.h"

namespace fenmarrow::test {

// A death test's child (on Windows always, on Linux in the "threadsafe"
// style) is a new process that runs its test again from the start. There a
// LibraryTest works in the tree of the parent, which names it in this
// variable, rather than in a fresh one the parent never sees.
inline constexpr char kParentTreeVariable[] = "FENMARROW_TEST_PARENT_TREE";

inline bool InDeathTestChild() { return !GTEST_FLAG_GET(internal_run_death_test).empty(); }

// tree.File("a/b.jpg", 3) makes the folder a and a 3-byte file in it;
// tree.Names("a") is {"b.jpg"}.
class TempTree {
 public:
  // The tree's own folder is named from `utf8_label`: one that leaves ASCII
  // ("fsq-专辑") makes every path below it leave ASCII too.
  explicit TempTree(std::string_view utf8_label = "fenmarrow") {
    const ::testing::AssertionResult made = dir_.CreateUniqueTempDir(utf8_label);
    EXPECT_TRUE(made);
  }
  // The tree `parent` made, neither made nor removed here.
  struct Borrowed {
    std::filesystem::path root;
  };
  explicit TempTree(Borrowed parent) : borrowed_(std::move(parent.root)) {}

  const std::filesystem::path& root() const {
    return borrowed_.empty() ? dir_.GetPath() : borrowed_;
  }
  std::filesystem::path Path(std::string_view relative_utf8) const {
    return relative_utf8.empty() ? root() : root() / Utf8Path(std::string(relative_utf8));
  }
  ::testing::AssertionResult File(std::string_view relative_utf8, std::uintmax_t size) const {
    return MakeFile(Path(relative_utf8), size);
  }
  ::testing::AssertionResult Folder(std::string_view relative_utf8) const {
    return MakeFolders(Path(relative_utf8));
  }
  std::set<std::string> Names(std::string_view relative_utf8 = "") const {
    return test::Names(Path(relative_utf8));
  }

 private:
  ScopedTempDir dir_;
  std::filesystem::path borrowed_;
};

// The fixture of the tests that run the pass over real folders: base_ is a
// folder "base" in a tree of the test's own.
class LibraryTest : public ::testing::Test {
 protected:
  LibraryTest() : tree_(TreeOfThisProcess()) {
    parent_tree_.emplace(kParentTreeVariable, Utf8Of(root()));
  }

  void SetUp() override { UseBase(root() / "base"); }

  const std::filesystem::path& root() const { return tree_.root(); }

  // Makes `base` (and the folders above it) the base folder from now on.
  void UseBase(const std::filesystem::path& base) {
    base_ = base;
    ASSERT_TRUE(MakeFolders(base_));
  }

  // Makes base/relative (UTF-8) with `size` bytes, and its folders.
  void File(const std::string& relative_utf8, std::uintmax_t size) {
    ASSERT_TRUE(MakeFile(base_ / Utf8Path(relative_utf8), size)) << relative_utf8;
  }
  void Folder(const std::string& relative_utf8) {
    ASSERT_TRUE(MakeFolders(base_ / Utf8Path(relative_utf8))) << relative_utf8;
  }

  // The names in the base folder; folders end with "/".
  std::set<std::string> Names() const { return test::Names(base_); }

  std::filesystem::path base_;

 private:
  static TempTree TreeOfThisProcess() {
    const std::optional<std::string> parent = GetEnv(kParentTreeVariable);
    if (InDeathTestChild() && parent) return TempTree(TempTree::Borrowed{Utf8Path(*parent)});
    return TempTree();
  }

  TempTree tree_;
  std::optional<ScopedEnv> parent_tree_;  // for a death test's child
};

}  // namespace fenmarrow::test
