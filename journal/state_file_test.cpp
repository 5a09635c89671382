// Where the program keeps its state (the rename journal): the user's state
// folder as the platform's rule names it.
#include "journal/state_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "test_support/files.h"
#include "test_support/native_path.h"
#include "test_support/platform_fixture.h"
#include "test_support/temp_tree.h"

namespace fenmarrow {
namespace {

// Linux: XDG_STATE_HOME when it is absolute, else HOME's .local/state.
void ExpectTheXdgRule() {
  static const struct {
    const char* label;
    std::optional<std::string> state;  // XDG_STATE_HOME; nullopt: unset
    std::optional<std::string> home;   // HOME; nullopt: unset
    std::optional<std::string> folder;
  } kCases[] = {
      {"an absolute XDG_STATE_HOME", "/data/state", "/home/ann", "/data/state/fenmarrow"},
      {"no XDG_STATE_HOME", std::nullopt, "/home/ann", "/home/ann/.local/state/fenmarrow"},
      {"an empty XDG_STATE_HOME", "", "/home/ann", "/home/ann/.local/state/fenmarrow"},
      // The XDG rule: a relative XDG_STATE_HOME is invalid and ignored.
      {"a relative XDG_STATE_HOME", "state", "/home/ann", "/home/ann/.local/state/fenmarrow"},
      {"an absolute XDG_STATE_HOME and no HOME", "/data/state", std::nullopt,
       "/data/state/fenmarrow"},
      {"neither", std::nullopt, std::nullopt, std::nullopt},
      {"a relative HOME", std::nullopt, "home/ann", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    const test::ScopedEnv state("XDG_STATE_HOME", c.state);
    const test::ScopedEnv home("HOME", c.home);
    const std::optional<FilePath> folder = UserStateFolder();
    ASSERT_EQ(folder.has_value(), c.folder.has_value());
    if (folder) {
      EXPECT_EQ(folder->value(), test::NameOf(*c.folder));
    }
  }
}

// Windows: the local application data known folder, whatever the
// environment says.
void ExpectTheKnownFolder() {
  const std::optional<FilePath> folder = UserStateFolder();
  ASSERT_TRUE(folder.has_value());
  const std::u16string shown = folder->ForDisplay();
  EXPECT_EQ(shown.substr(shown.size() - 10), u"\\Fenmarrow");
  EXPECT_NE(shown.find(u"AppData\\Local"), std::u16string::npos)
      << test::Utf8Of(std::filesystem::path(shown));
}

TEST(StateFolder, FollowsThePlatformsRule) {
  if (FilePath::kSeparator == '/') {
    ExpectTheXdgRule();
  } else {
    ExpectTheKnownFolder();
  }
}

// A file read on from any byte, in pieces that together hold what follows
// it: across the edge of two pieces, at the end and past it.
TEST(StateFile, ReadsInPiecesFromAnyByte) {
  test::TempTree tree;
  const std::filesystem::path path = tree.root() / "journal.txt";
  std::string text = "#a\n#b\n";
  text += std::string(70000, 'x') + "\n#c\n";
  {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  static const std::uint64_t kFroms[] = {
      0, 3, 6, 65536, 70000, text.size() - 1, text.size(), text.size() + 100};
  for (const std::uint64_t from : kFroms) {
    SCOPED_TRACE(from);
    std::string read;
    const FileBytes::Status status = ReadFileInPieces(
        test::PathOf(path), [&read](std::string_view piece) { read.append(piece); }, from);
    EXPECT_EQ(status, FileBytes::Status::kOk);
    EXPECT_EQ(read, from < text.size() ? text.substr(from) : "");
  }
  EXPECT_EQ(ReadFileInPieces(
                test::PathOf(tree.root() / "none.txt"), [](std::string_view) {}, 3),
            FileBytes::Status::kMissing);
}

// A note written quickly replaces what the file held, made when missing.
TEST(StateFile, WritesANoteOverTheLastOne) {
  test::TempTree tree;
  const FilePath note = test::PathOf(tree.root() / "journal.count");
  ASSERT_TRUE(WriteFileQuickly(note, "4096 7\n"));
  ASSERT_TRUE(WriteFileQuickly(note, "12"));
  EXPECT_EQ(ReadFileBytes(note).bytes, "12");
  EXPECT_FALSE(WriteFileQuickly(test::PathOf(tree.root() / "no folder" / "journal.count"), "1"));
}

}  // namespace
}  // namespace fenmarrow
