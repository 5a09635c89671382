// The pass over names and trees as they come: collisions, names too long,
// beyond code page 936 or no text at all, odd extensions, links and FIFOs,
// thousands of sets and paths past 260 characters. Whatever happens, no file
// is lost, changed or moved, and the box names each folder left alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/window/reasons.h"
#include "app/window/window_texts.h"
#include "faults/fault_checks.h"
#include "journal/rename_journal.h"
#include "pass/undo.h"
#include "test_support/known_difference.h"
#include "test_support/native_path.h"
#include "test_support/platform_fixture.h"
#include "test_support/skipped_rows.h"
#include "text/utf8.h"

namespace fenmarrow::faults {
namespace {

namespace fs = std::filesystem;
using test::LinkTo;
using test::Utf8Path;

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Cases that need nothing but the names and files they start with.
static const struct {
  const char* label;
  const char* base;  // the base folder under the test root, UTF-8
  std::vector<FileSpec> files;
  std::set<std::string> names_after;  // empty: not checked
  int left_alone_linux;
  int left_alone_windows;
  const char* reason;  // shown in the box when a folder was left alone (nullptr: not checked)
  // Why Wine answers otherwise than Windows on NTFS (nullptr: it does not),
  // and the reason its box gives instead for the one folder it leaves alone.
  const char* wine_differs = nullptr;
  const char* wine_reason = nullptr;
} kCases[] = {
    {"two sets whose new names collide",
     "base",
     {{"A/x.jpg", 10}, {"A [old]/y.jpg", 10}, {"B/v.mp4", 5}},
     {},
     1,
     1,
     kNameTaken},
    {"a file already has the new name",
     "base",
     {{"A/x.jpg", 10}, {"A [1P-10 B]", 3}},
     {"A/", "A [1P-10 B]"},
     1,
     1,
     kNameTaken},
    {"a new name over 255 bytes, and one just under",
     "base",
     {{std::string(250, 'n') + "/a.jpg", 10}, {std::string(240, 'm') + "/a.jpg", 10}},
     {std::string(250, 'n') + "/", std::string(240, 'm') + " [1P-10 B]/"},
     1,
     1,
     "新名称太长"},
    // 255 bytes of UTF-8 but 85 UTF-16 units: the tagged name (95 units) is
    // too long for Linux and fine for NTFS. Wine keeps names as UTF-8 on a
    // Linux file system, so the byte limit holds there too, and the program
    // checks it before any call, as it does for a share.
    {"a Chinese name at the byte limit",
     "base",
     {{Repeat("照", 85) + "/a.jpg", 10}},
     {},
     1,
     0,
     "新名称太长",
     "Wine stores names as UTF-8 on a Linux file system, where the tagged name is over 255 "
     "bytes, which the program checks before it tries",
     "新名称太长"},
    // Code page 936 holds neither; they are tagged through their UTF-8 text.
    {"names with emoji and Hangul",
     "base",
     {{"\xF0\x9F\x98\x80 Trip/a.jpg", 10},
      {"\xED\x95\x9C\xEA\xB5\xAD/a.jpg", 10},
      {"\xED\x95\x9C\xEA\xB5\xAD [old] [2P-1 KB]/b.png", 20},
      {"ok/a.jpg", 10}},
     {"\xF0\x9F\x98\x80 Trip [1P-10 B]/", "\xED\x95\x9C\xEA\xB5\xAD [1P-10 B]/",
      "\xED\x95\x9C\xEA\xB5\xAD [old] [1P-20 B]/", "ok [1P-10 B]/"},
     0,
     0,
     nullptr},
    // Only regular files with the exact extension count, on both platforms;
    // the platform's own matching would take b.TIFF for *.tif and e.avif for
    // *.avi (through its short name).
    {"extensions are matched exactly on the long name",
     "base",
     {{"S/a.tiff", 1},
      {"S/b.TIFF", 1},
      {"S/c.tif", 1},
      {"S/d.JPG", 1},
      {"S/e.avif", 1},
      {"S/f.jpg_original", 1},
      {"S/g.webm", 1},
      {"S/h.MP4", 1}},
     {"S [2P-2V 8 B]/"},
     0,
     0,
     nullptr},
    // ö is not in code page 936: once the whole pass was refused.
    {"a base folder beyond code page 936",
     "J\xC3\xB6rg \xE5\x9B\xBE\xE5\xBA\x93",
     {{"Summer/a.jpg", 10}, {"\xF0\x9F\x98\x80/b.jpg", 20}},
     {"Summer [1P-10 B]/", "\xF0\x9F\x98\x80 [1P-20 B]/"},
     0,
     0,
     nullptr},
    {"a set named 视频",
     "base",
     {{"视频/a.mp4", 100}, {"视频/视频/b.mp4", 50}, {"视频/c.jpg", 10}},
     {"视频 [1P-2V 160 B]/"},
     0,
     0,
     nullptr},
    // Beside "dot", "dot." must be measured itself, not its neighbour.
    {"names ending with a dot or a space",
     "base",
     {{"dot./a.jpg", 10}, {"dot/b.png", 20}, {"sp /c.gif", 30}, {"x. ./d.bmp", 40}},
     {"dot. [1P-10 B]/", "dot [1P-20 B]/", "sp [1P-30 B]/", "x. . [1P-40 B]/"},
     0,
     0,
     nullptr},
    // What a share shows in place of "Cosplay: 夏天" and "What? Trip": each
    // rename would lose a real name on the server, on any volume.
    {"names a share shows under a stand-in",
     "base",
     {{"CMXG54~S/a.jpg", 10}, {"WDNDH1~V/b.jpg", 20}, {"ok/c.jpg", 10}},
     {"CMXG54~S/", "WDNDH1~V/", "ok [1P-10 B]/"},
     2,
     2,
     "CMXG54~S：原名含有 Windows 不允许的字符，NAS 只能显示一个临时的短名称"},
    {"a base folder with spaces and Chinese in its path",
     "我的 照片 库/base folder",
     {{"Summer/a.jpg", 10}, {"专辑 [旧]/b.jpg", 20}},
     {"Summer [1P-10 B]/", "专辑 [1P-20 B]/"},
     0,
     0,
     nullptr},
};

TEST_F(Faults, KeepsEveryFileAndListsFoldersLeftAlone) {
  int row = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    // A fresh folder per row: each row sees only its own sets.
    UseRowBase(++row, c.base);
    MakeAll(c.files);
    const Snapshot before = Take(base_);
    const PassOutcome outcome = RunPassIn(base_);
    const Snapshot after = Take(base_);
    ExpectNothingLost(before, after);
    if (!c.names_after.empty()) {
      EXPECT_EQ(Names(), c.names_after);
    }
    const int left_alone = test::IsWindowsBuild() ? c.left_alone_windows : c.left_alone_linux;
    const auto expect_box = [&] {
      ExpectBoxListsLeftAlone(outcome, left_alone, LeftAloneExactNames(before, after), c.reason);
    };
    if (c.wine_differs != nullptr) {
      test::ExpectOnRealWindows(c.label, c.wine_differs, expect_box, [&] {
        ExpectBoxListsLeftAlone(outcome, 1, LeftAloneExactNames(before, after), c.wine_reason);
      });
    } else {
      expect_box();
    }
  }
}

TEST_F(Faults, OnlyRegularFilesCount) {
  // A 10-byte picture, a link to it, a dangling link, a FIFO and a link to a
  // folder elsewhere, all named like pictures: one picture of 10 bytes.
  File("S/a.jpg", 10);
  ASSERT_TRUE(test::MakeFile(root() / "elsewhere" / "x.jpg", 5));
  if (auto link = test::MakeLink("a.jpg", base_ / "S" / "b.jpg", LinkTo::kFile); !link) {
    GTEST_SKIP() << "no links here: " << link.message();
  }
  ASSERT_TRUE(test::MakeLink("gone.png", base_ / "S" / "c.png", LinkTo::kFile));
  ASSERT_TRUE(test::MakeLink(root() / "elsewhere", base_ / "S" / "photos.jpg", LinkTo::kFolder));
  if (auto fifo = test::MakeFifo(base_ / "S" / "d.gif"); !fifo) {
    ASSERT_TRUE(test::IsWindowsBuild()) << fifo.message();
    test::SkipRow("a FIFO named like a picture", fifo.message());
  }
  const Snapshot before = Take(base_);
  const PassOutcome outcome = RunPassIn(base_);
  ExpectNothingLost(before, Take(base_));
  EXPECT_EQ(Names(), std::set<std::string>({"S [1P-10 B]/"}));
  ExpectBoxListsLeftAlone(outcome, 0, {}, nullptr);
}

TEST_F(Faults, LinksAreNeitherRenamedNorFollowed) {
  File("A/a.jpg", 10);
  File("B/b.jpg", 20);
  if (auto link = test::MakeLink("A", base_ / "link to A", LinkTo::kFolder); !link) {
    GTEST_SKIP() << "the platform made no folder link (a reparse point on Windows) here: "
                 << link.message();
  }
  // A loop inside a set: B/loop/loop/... and B/self/self/...
  ASSERT_TRUE(test::MakeLink(fs::path("..") / "B", base_ / "B" / "loop", LinkTo::kFolder));
  ASSERT_TRUE(test::MakeLink(".", base_ / "B" / "self", LinkTo::kFolder));
  const Snapshot before = Take(base_);
  const PassOutcome outcome = RunPassIn(base_);
  ExpectNothingLost(before, Take(base_));
  // Neither loop adds to B's size. The link to A stays a link (now
  // dangling) and is no set on either platform: on Windows its attributes
  // say folder, but its reparse tag names another entry, so it is passed
  // over in silence as on Linux.
  EXPECT_EQ(Names(), std::set<std::string>({"A [1P-10 B]/", "B [1P-20 B]/", "link to A"}));
  ExpectBoxListsLeftAlone(outcome, 0, {}, nullptr);
}

TEST_F(Faults, NameThatIsNotTextIsLeftAlone) {
  fs::path broken;
  if (auto made = test::MakeBrokenName(base_, " broken", test::EntryKind::kFolder, &broken);
      !made) {
    GTEST_SKIP() << "the file system refused a folder name that is not valid text: "
                 << made.message();
  }
  ASSERT_TRUE(test::MakeFileExact(broken / "a.jpg", "picture"));
  File("ok/a.jpg", 10);
  const Snapshot before = Take(base_);
  const PassOutcome outcome = RunPassIn(base_);
  ExpectNothingLost(before, Take(base_));
  EXPECT_TRUE(Names().count("ok [1P-10 B]/"));
  ExpectBoxListsLeftAlone(outcome, 1, {}, " broken：原名的文字编码有误");
}

TEST_F(Faults, FiveThousandSets) {
  constexpr int kSets = 5000;
  constexpr int kCollisions = 12;
  for (int i = 0; i < kSets; ++i) File("set" + std::to_string(i) + "/p.jpg", 1 + i % 100);
  for (int i = 0; i < kCollisions; ++i) {
    File("dup" + std::to_string(i) + "/x.jpg", 7);
    File("dup" + std::to_string(i) + " [old]/y.jpg", 7);
  }
  const Snapshot before = Take(base_);
  std::int32_t last_done = -1;
  std::int32_t last_total = -1;
  PassHooks hooks;
  hooks.on_progress = [&](std::int32_t done, std::int32_t total) {
    EXPECT_GE(done, last_done);
    last_done = done;
    last_total = total;
  };
  const PassOutcome outcome = RunPassIn(base_, hooks);
  const Snapshot after = Take(base_);
  ExpectNothingLost(before, after);
  EXPECT_EQ(outcome.report.subfolders, kSets + 2 * kCollisions);
  EXPECT_EQ(last_done, last_total);
  EXPECT_EQ(outcome.report.renamed, kSets + kCollisions);
  ExpectBoxListsLeftAlone(outcome, kCollisions, {}, kNameTaken);
  EXPECT_NE(outcome.box.find("……另有 2 个"), std::string::npos) << outcome.box;
  EXPECT_TRUE(after.sets.count(Utf8Path("set4999 [1P-100 B]").native()));
  EXPECT_TRUE(after.sets.count(Utf8Path("set0 [1P-1 B]").native()));
}

TEST_F(Faults, PathsLongerThan260Characters) {
  // Inside a set: the count, the size and the rename reach past MAX_PATH.
  const std::string deep = Repeat(std::string(60, 'd') + "/", 5);
  File("deep set/a.jpg", 10);
  File("deep set/" + deep + "b.jpg", 20);
  const Snapshot before = Take(base_);
  PassOutcome outcome = RunPassIn(base_);
  ExpectNothingLost(before, Take(base_));
  EXPECT_EQ(Names(), std::set<std::string>({"deep set [1P-30 B]/"}));
  ExpectBoxListsLeftAlone(outcome, 0, {}, nullptr);

  // The base folder itself deeper than MAX_PATH: reached as a path, never
  // entered, so it works on a PC whose current directory stops at 260.
  UseBase(root() / Repeat(std::string(80, 'b') + "/", 4) / "base");
  File("S/a.jpg", 10);
  const Snapshot long_before = Take(base_);
  outcome = RunPassIn(base_);
  ExpectNothingLost(long_before, Take(base_));
  EXPECT_EQ(Names(), std::set<std::string>({"S [1P-10 B]/"}));
  ExpectBoxListsLeftAlone(outcome, 0, {}, nullptr);
}

TEST_F(Faults, TagThatPushesAPathTo260CharactersIsRefused) {
  // The deepest file's full path, after the tag, is `total` units long.
  static const struct {
    std::size_t total;
    bool refused_on_windows;
  } kLengths[] = {{260, true}, {259, false}};
  int row = 0;
  for (const auto& c : kLengths) {
    SCOPED_TRACE(c.total);
    UseRowBase(++row);
    const std::u16string base_text = test::Literal(base_).u16string();
    const std::size_t base_units = base_text.size() - (base_text.rfind(u"\\\\?\\", 0) == 0 ? 4 : 0);
    const std::string tagged = "S [1P-10 B]";
    // base \ tagged \ file
    const std::size_t rest = c.total - base_units - 1 - tagged.size() - 1;
    ASSERT_GT(rest, 10u);
    ASSERT_LT(rest, 250u);
    File("S/" + std::string(rest - 4, 'f') + ".jpg", 10);
    const Snapshot before = Take(base_);
    const PassOutcome outcome = RunPassIn(base_);
    ExpectNothingLost(before, Take(base_));
    if (test::IsWindowsBuild() && c.refused_on_windows) {
      EXPECT_EQ(Names(), std::set<std::string>({"S/"}));
      ExpectBoxListsLeftAlone(outcome, 1, {"S"},
                              "S：加上标签后，其中有文件的路径会超过 260 个字符");
    } else {
      // Linux programs reach any path: no limit to keep below.
      EXPECT_EQ(Names(), std::set<std::string>({tagged + "/"}));
      ExpectBoxListsLeftAlone(outcome, 0, {}, nullptr);
    }
  }
}

// A library made on a Linux host or a NAS (the Linux side of Wine's Z:)
// holds names that Win32's path rules would trim. The pass tags each as
// itself, and undo gives each back as itself, by the same extended-length
// path: a name the folder held is one the disk allows.
TEST_F(Faults, UndoGivesBackNamesThatEndWithADotOrASpace) {
  static const struct {
    const char* label;
    std::vector<FileSpec> files;
  } kLibraries[] = {
      {"a dot, a space, both, and a neighbour without",
       {{"dot./a.jpg", 10},
        {"dot/b.png", 20},
        {"sp /c.gif", 30},
        {"x. ./d.bmp", 40},
        {"三个点.../e.jpg", 50},
        {"末尾空格  /f.jpg", 60}}},
      // The pass refreshes an old tag: the name given back still has it.
      {"an old tag before the dot or space",
       {{"Trip [1P-1 KB]./a.jpg", 10}, {"Trip [1P-1 KB] /b.jpg", 20}}},
  };
  int row = 0;
  for (const auto& c : kLibraries) {
    SCOPED_TRACE(c.label);
    UseRowBase(++row);
    MakeAll(c.files);
    const std::set<std::string> names_before = Names();
    const Snapshot before = Take(base_);
    RenameJournal journal(test::PathOf(root() / ("state" + std::to_string(row)) / "journal.txt"));
    const Library base = Library::Open(test::PathOf(base_)).value();
    const PassReport pass = RunJournaledPass(base, {}, journal, "now");
    const auto sets = static_cast<std::int32_t>(names_before.size());
    ASSERT_EQ(pass.renamed, sets);
    for (const std::string& name : Names()) EXPECT_EQ(names_before.count(name), 0u) << name;

    const UndoReport undo = UndoLastPass(base, {}, journal, "later");
    EXPECT_EQ(undo.ending, UndoEnding::kRanToEnd);
    EXPECT_EQ(undo.restored, sets);
    for (const UndoFailure& failure : undo.failures) {
      ADD_FAILURE()
          << Utf16ToUtf8(failure.old_name).value_or("?") << " left alone: "
          << Utf16ToUtf8(std::u16string(RenameReason(failure.reason).english)).value_or("?");
    }
    EXPECT_EQ(Names(), names_before);
    ExpectNothingLost(before, Take(base_));
    const std::string box = Utf16ToUtf8(UndoText(undo, journal)).value_or("<not UTF-16>");
    EXPECT_EQ(box, "已恢复 " + std::to_string(sets) + " 个文件夹的原名。撤销的是 now 的执行。");
  }
}

}  // namespace
}  // namespace fenmarrow::faults
