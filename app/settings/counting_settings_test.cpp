// The settings file: what it makes count, what sets it aside and how it is
// named, its rewriting that keeps the lines of others, and a pass that
// counts by it.
#include "app/settings/counting_settings.h"
#include "app/preview/preview_list.h"
#include "app/settings/format_groups.h"
#include "app/settings/settings_place_seam.h"
#include "app/settings/settings_texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pass/journaled_pass.h"
#include "test_support/app_window.h"
#include "test_support/native_path.h"
#include "test_support/pass_report.h"
#include "test_support/temp_tree.h"
#include "text/utf8.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

// Each case either yields exactly the listed extensions with no problem, or a fault with its line
// and detail and both lists empty, the default rule.
TEST(CountingSettings, ParsesExtensionsOrSetsTheWholeFileAside) {
  static const struct {
    const char* text;
    Words pictures, videos;
    std::optional<SettingsFault> fault;
    int line;
    const char* detail;
  } kCases[] = {
      {"", {}, {}, {}, 0, ""},
      {"[counting]\nextra_pictures = heic, heif, .AVIF\n", {"heic", "heif", "avif"}, {}, {}, 0, ""},
      // Spaces, commas, tabs, no spaces around '=', CR LF, a BOM, upper-case key and section.
      {"\xEF\xBB\xBF[Counting]\r\nEXTRA_VIDEOS=m4v,3gp\t.MTS  m2ts\r\n",
       {},
       {"m4v", "3gp", "mts", "m2ts"},
       {},
       0,
       ""},
      // Repeats and the default ones are left out; a key given twice adds.
      {"[counting]\nextra_pictures = jpg heic HEIC\nextra_pictures = dng\n",
       {"heic", "dng"},
       {},
       {},
       0,
       ""},
      // Comments, blank lines and other sections are no concern of ours.
      {"; mine\n# also mine\n\n[window]\nwidth = 3\n[counting]\n  extra_videos = m4v  \n",
       {},
       {"m4v"},
       {},
       0,
       ""},
      {"[counting]\nextra_pictures =\n", {}, {}, {}, 0, ""},
      // Set aside whole, naming the line: the rule is the default one.
      {"[counting]\nextra_pictures = heic\nextra_video = mts\n",
       {},
       {},
       SettingsFault::kUnknownKey,
       3,
       "extra_video"},
      {"extra_pictures = heic\n", {}, {}, SettingsFault::kUnknownKey, 1, "extra_pictures"},
      {"[counting]\nheic\n", {}, {}, SettingsFault::kNotASetting, 2, "heic"},
      {"[counting]\n= heic\n", {}, {}, SettingsFault::kNotASetting, 2, "= heic"},
      {"[counting]\nextra_pictures = heic *.avif\n",
       {},
       {},
       SettingsFault::kNotAnExtension,
       2,
       "*.avif"},
      {"[counting]\nextra_pictures = a.b\n", {}, {}, SettingsFault::kNotAnExtension, 2, "a.b"},
      {"[counting]\nextra_pictures = \xE5\x9B\xBE\n",
       {},
       {},
       SettingsFault::kNotAnExtension,
       2,
       "\xE5\x9B\xBE"},  // 图
      {"[counting]\nextra_pictures = abcdefghijklmnopq\n",
       {},
       {},
       SettingsFault::kNotAnExtension,
       2,
       "abcdefghijklmnopq"},
      {"[counting]\n\nextra_pictures = h\xE9ic\n", {}, {}, SettingsFault::kNotUtf8, 3, ""},
      {"[counting]\nextra_videos = jpg\n", {}, {}, SettingsFault::kBothKinds, 2, "jpg"},
      {"[counting]\nextra_pictures = mts\nextra_videos = MTS\n",
       {},
       {},
       SettingsFault::kBothKinds,
       3,
       "MTS"},
  };
  // Streaming the text names the failing case in the report.
  for (const auto& c : kCases) {
    const CountingSettings read = ParseCountingSettings(c.text);
    EXPECT_EQ(read.rule.extra_pictures, c.pictures) << c.text;
    EXPECT_EQ(read.rule.extra_videos, c.videos) << c.text;
    // ASSERT, so that `problem->` below is never reached when no problem was found.
    ASSERT_EQ(read.problem.has_value(), c.fault.has_value()) << c.text;
    if (!c.fault) continue;
    EXPECT_EQ(read.problem->fault, *c.fault) << c.text;
    EXPECT_EQ(read.problem->line, c.line) << c.text;
    EXPECT_EQ(read.problem->detail, c.detail) << c.text;
  }
}

// Each rewritten text is also parsed back, proving that rewriting and reading agree on the rule.
TEST(CountingSettings, RewritingKeepsTheLinesOfOthers) {
  const CountingRule heic{{"heic", "avif"}, {"m4v"}};
  static const struct {
    const char* before;
    CountingRule rule;
    const char* after;
  } kCases[] = {
      {"", heic, "[counting]\nextra_pictures = heic, avif\nextra_videos = m4v\n"},
      {"; mine\n[other]\na = 1\n", heic,
       "; mine\n[other]\na = 1\n\n[counting]\nextra_pictures = heic, avif\nextra_videos = m4v\n"},
      // Our keys are replaced where the section is; a comment in it stays.
      {"[counting]\n; phone\nextra_pictures = jxl\n[other]\nb = 2\n", heic,
       "[counting]\nextra_pictures = heic, avif\nextra_videos = m4v\n; phone\n[other]\nb = 2\n"},
      {"\xEF\xBB\xBF[counting]\r\nextra_videos = 3gp\r\n", CountingRule{},
       "\xEF\xBB\xBF[counting]\r\n"},
  };
  for (const auto& c : kCases) {
    const std::string after = WithCountingRule(c.before, c.rule);
    EXPECT_EQ(after, c.after) << c.before;
    // In the last case the section keeps no keys, so parsing gives CountingRule{} back.
    EXPECT_EQ(ParseCountingSettings(after).rule, c.rule) << c.before;
  }
}

// Groups are taken by index, 0 for the HEIC group and 5 for the video group; the size is asserted
// first so the indexes hold.
TEST(FormatGroups, CheckingAGroupKeepsWhatWasWrittenByHand) {
  const std::span<const FormatGroup> groups = FormatGroups();
  ASSERT_EQ(groups.size(), 6u);
  const FormatGroup& heic = groups[0];
  const FormatGroup& videos = groups[5];
  static const struct {
    CountingRule before;
    std::size_t group;
    bool on;
    CountingRule after;
  } kCases[] = {
      {{}, 0, true, {{"heic", "heif"}, {}}},
      {{{"x3f", "heic"}, {}}, 0, true, {{"x3f", "heic", "heif"}, {}}},
      {{{"x3f", "heic", "heif"}, {"m4v"}}, 0, false, {{"x3f"}, {"m4v"}}},
      {{{"heic"}, {}}, 5, true, {{"heic"}, {"m4v", "3gp", "mts", "m2ts"}}},
      {{{}, {"mts", "vob"}}, 5, false, {{}, {"vob"}}},
  };
  for (const auto& c : kCases) {
    // Checking appends the group's missing names after hand-written ones; unchecking drops only
    // the group's names: {{"x3f", "heic", "heif"}, {"m4v"}} with group 0 off → {{"x3f"}, {"m4v"}}.
    EXPECT_EQ(WithGroup(c.before, groups[c.group], c.on), c.after) << c.group;
  }
  // A group counts only when all its names are there; order and other names do not matter.
  EXPECT_FALSE(CountsGroup({{"heic"}, {}}, heic));
  EXPECT_TRUE(CountsGroup({{"heif", "x", "heic"}, {}}, heic));
  EXPECT_FALSE(CountsGroup({{"m4v", "3gp", "mts", "m2ts"}, {}}, videos));  // not as pictures
  // Every group written to the file reads back whole, none clashing with
  // another or with the default rule.
  CountingRule all;
  // Checks every group in turn, building one rule that holds them all.
  for (const FormatGroup& group : groups) all = WithGroup(all, group, true);
  // Writing and reading back with no problem means no group's name clashes with another kind or a
  // default one.
  const CountingSettings read = ParseCountingSettings(WithCountingRule("", all));
  EXPECT_FALSE(read.problem);
  for (const FormatGroup& group : groups) {
    EXPECT_TRUE(CountsGroup(read.rule, group)) << static_cast<int>(group.label);
  }
}

// Keeps the settings file under root()/config, beside the tree the pass runs on.
class SettingsFileTest : public test::PassTest {
 protected:
  FilePath Ini() const { return test::PathOf(root() / "config" / "fenmarrow.ini"); }
  void Write(const std::string& text) const {
    fs::create_directories(root() / "config");
    // Binary, so CR, the byte order mark and non-UTF-8 bytes reach the file as given.
    std::ofstream(root() / "config" / "fenmarrow.ini", std::ios::binary) << text;
  }
  std::string Text() const {
    std::ifstream in(root() / "config" / "fenmarrow.ini", std::ios::binary);
    // Reads the whole file byte for byte, to compare with what was written.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// "d.M4V" shows that an upper-case extension on disk still counts.
TEST_F(SettingsFileTest, ExtraFormatsCountLikeTheDefaultOnes) {
  File("Phone/a.heic", 10);
  File("Phone/b.avif", 10);
  File("Phone/c.jpg", 10);
  File("Phone/d.M4V", 10);
  File("Phone/视频/e.3gp", 10);
  File("Phone/视频/f.heic", 10);  // a picture among the videos: not counted
  File("Phone/sub/g.heic", 10);   // too deep to count, but part of the size

  // Without the file: exactly the default rule.
  EXPECT_EQ(ReadCountingSettings(Ini()).rule, CountingRule{});
  EXPECT_FALSE(ReadCountingSettings(Ini()).problem);
  PassHooks plain;
  plain.counting = ReadCountingSettings(Ini()).rule;
  // By the default rule only c.jpg counts; the size is all seven files of 10 bytes, 70 B.
  Pass(plain);
  EXPECT_EQ(Names(), std::set<std::string>({"Phone [1P-70 B]/"}));

  Write("[counting]\nextra_pictures = heic avif\nextra_videos = m4v, 3gp\n");
  const CountingSettings read = ReadCountingSettings(Ini());
  ASSERT_FALSE(read.problem);
  PassHooks hooks;
  hooks.counting = read.rule;
  Pass(hooks);
  // Three pictures (a.heic, b.avif, c.jpg) and two videos (d.M4V, 视频/e.3gp); f.heic and g.heic are
  // not counted, as the file's comments say.
  EXPECT_EQ(Names(), std::set<std::string>({"Phone [3P-2V 70 B]/"}));
  EXPECT_EQ(ExtraFormatsText(read.rule, Language::kChinese),
            u"另计格式：图片 HEIC、AVIF；视频 M4V、3GP");
  EXPECT_EQ(ExtraFormatsText(read.rule, Language::kEnglish),
            u"extra formats counted: pictures heic avif; videos m4v 3gp");
  EXPECT_EQ(ExtraFormatsText({{}, {"mts"}}, Language::kChinese), u"另计格式：视频 MTS");
  // An empty rule gives an empty text, so nothing is said.
  EXPECT_EQ(ExtraFormatsText({}, Language::kChinese), u"");
}

TEST_F(SettingsFileTest, BrokenFileIsNamedWithItsLineAndLeftAsItWas) {
  File("Phone/a.heic", 10);
  File("Phone/c.jpg", 10);
  const std::string broken = "[counting]\nextra_pictures = heic\nextra_pics = avif\n";
  Write(broken);
  const CountingSettings read = ReadCountingSettings(Ini());
  ASSERT_TRUE(read.problem);
  EXPECT_EQ(read.rule, CountingRule{});
  const std::u16string file = Ini().ForDisplay();
  EXPECT_EQ(SettingsProblemText(Ini(), *read.problem, Language::kEnglish),
            file + u" line 3: unknown key \"extra_pics\"; set aside, counting by the default rule");
  EXPECT_EQ(SettingsProblemText(Ini(), *read.problem, Language::kChinese),
            u"设置文件 " + file +
                u" 第 3 行无法读取（未知的设置“extra_pics”），这次按默认规则计数，文件未改动。");
  PassHooks hooks;
  hooks.counting = read.rule;
  Pass(hooks);
  // Only c.jpg counts, and the size is both files, 20 B.
  EXPECT_EQ(Names(), std::set<std::string>({"Phone [1P-20 B]/"}));
  // Reading never rewrites a broken file.
  EXPECT_EQ(Text(), broken);
}

TEST_F(SettingsFileTest, SavingReplacesOurKeysAndMakesTheFolder) {
  // No folder yet: it is made.
  ASSERT_TRUE(SaveCountingRule(Ini(), CountingRule{{"heic"}, {}}));
  EXPECT_EQ(Text(), "[counting]\nextra_pictures = heic\n");
  Write("; mine\n[counting]\nextra_pictures = heic\n[other]\nkey = value\n");
  // The old [counting] key is replaced where the section stands; the comment and [other] keep
  // their places.
  ASSERT_TRUE(SaveCountingRule(Ini(), CountingRule{{"avif", "jxl"}, {"mts"}}));
  EXPECT_EQ(Text(),
            "; mine\n[counting]\nextra_pictures = avif, jxl\nextra_videos = mts\n[other]\nkey = "
            "value\n");
  // Text that is no UTF-8 is not ours to rewrite.
  const std::string foreign = "[other]\nname = \xB8\xF6\n";
  Write(foreign);
  // Fails on text that is no UTF-8 and leaves the file byte for byte as it was.
  EXPECT_FALSE(SaveCountingRule(Ini(), CountingRule{{"heic"}, {}}));
  EXPECT_EQ(Text(), foreign);
}

// The window, the preview and the command line read the settings where a
// pass starts, and say once what they made of them.
class SettingsInUse : public test::AppFolder {
 protected:
  // Points every load at this test's file; TearDown clears it so later tests read from the
  // platform's place.
  void SetUp() override {
    AppFolder::SetUp();
    OverrideSettingsFile(Ini());
  }
  void TearDown() override {
    OverrideSettingsFile(std::nullopt);
    AppFolder::TearDown();
  }
  FilePath Ini() const { return test::PathOf(settings_.Path("fenmarrow.ini")); }
  void Write(const std::string& text) const {
    std::ofstream(settings_.Path("fenmarrow.ini"), std::ios::binary) << text;
  }
  // Runs the command line in dry-run mode and returns what it wrote to its output and error
  // streams.
  test::ConsoleLog DryRun() {
    test::ConsoleLog console;
    test::TestJournal journal;
    RunCommandLine(test::Line(CommandMode::kDryRun), Entered(), journal.get(),
                   test::LoggingConsole(console));
    return console;
  }

  test::TempTree settings_;
};

// The search restarts one byte after each find, so overlapping matches count too.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST_F(SettingsInUse, DryRunAndTheBoxSayOnceWhichExtraFormatsCounted) {
  File("Phone/a.heic", 10);
  File("Phone/b.jpg", 10);
  File("Trip/c.HEIC", 5);
  Write("[counting]\nextra_pictures = heic\n");
  const test::ConsoleLog said = DryRun();
  // Counted once for the whole run, not once per folder.
  EXPECT_EQ(Count(said.out, "extra formats counted: pictures heic\n"), 1u) << said.out;
  EXPECT_EQ(Count(said.out, "Phone → Phone [2P-20 B]\n"), 1u) << said.out;
  // "c.HEIC" counts through the lower-case "heic" setting.
  EXPECT_EQ(Count(said.out, "Trip → Trip [1P-5 B]\n"), 1u) << said.out;
  EXPECT_EQ(said.err, "");

  PassController controller;
  test::WindowLog log;
  ASSERT_EQ(HandleClick(controller, Entered(), test::LoggingSide(log, controller)),
            ClickOutcome::kPassRan);
  EXPECT_EQ(Names(), (std::set<std::string>{"Phone [2P-20 B]/", "Trip [1P-5 B]/"}));
  ASSERT_EQ(log.boxes.size(), 1u);
  // The box that ends the pass adds the extra formats after a blank line.
  EXPECT_EQ(log.boxes[0], "Done\n\n另计格式：图片 HEIC。");

  // A finished preview of 2 folders shows its counting note after the count.
  PreviewFeed::Progress progress;
  progress.read = progress.total = 2;
  progress.finished = true;
  progress.counting = u"另计格式：图片 HEIC";
  EXPECT_EQ(PreviewStatusText(progress), u"已读取 2 个文件夹　另计格式：图片 HEIC");
}

TEST_F(SettingsInUse, BrokenFileIsNamedOnceAndTheDefaultRuleCounts) {
  File("Phone/a.heic", 10);
  File("Phone/b.jpg", 10);
  Write("[counting]\n\nextra_pictures = heic;avif\n");
  const test::ConsoleLog said = DryRun();
  const std::string ini = test::Utf8(Ini());
  EXPECT_EQ(said.err, "fenmarrow: " + ini +
                          " line 3: not an extension: \"heic;avif\"; set aside, counting by the "
                          "default rule\n");
  // Set aside, the file leaves only b.jpg counted.
  EXPECT_EQ(Count(said.out, "Phone → Phone [1P-20 B]\n"), 1u) << said.out;
  // With the file set aside, no extra formats are named.
  EXPECT_EQ(Count(said.out, "extra formats"), 0u) << said.out;

  PassController controller;
  test::WindowLog log;
  ASSERT_EQ(HandleClick(controller, Entered(), test::LoggingSide(log, controller)),
            ClickOutcome::kPassRan);
  ASSERT_EQ(log.boxes.size(), 1u);
  EXPECT_EQ(log.boxes[0], "Done\n\n设置文件 " + ini +
                              " 第 3 行无法读取（“heic;avif”不是扩展名），这次按默认规则计数，"
                              "文件未改动。");
  // The window's pass, too, renames by the default rule.
  EXPECT_EQ(Names(), (std::set<std::string>{"Phone [1P-20 B]/"}));
}

}  // namespace
}  // namespace fenmarrow
