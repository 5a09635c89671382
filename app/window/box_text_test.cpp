// What the window shows in words: the progress on the button, the box at the
// end of a pass with the folders left alone and why, and the log of every box
// that the end-to-end tests read.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/library.h"
#include "app/start/program_folder.h"
#include "app/window/box_log.h"
#include "app/window/window_actions.h"
#include "app/window/window_layout.h"
#include "app/window/window_texts.h"
#include "pass/pass_report.h"
#include "pass/undo.h"
#include "test_support/app_window.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;
using test::AppFolder;
using test::Utf8;
using test::Utf8Path;

// ProgressCaption writes done and total as they are, 已处理 done/total, including 0/0 before any set
// is counted and 120/120 at the end.
TEST(App, ProgressCaptionCountsVisits) {
  static const struct {
    std::int32_t done;
    std::int32_t total;
    std::u16string_view caption;
  } kCases[] = {
      {0, 0, u"已处理 0/0"},
      {12, 120, u"已处理 12/120"},
      {120, 120, u"已处理 120/120"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Utf8(ProgressCaption(c.done, c.total)), Utf8(std::u16string(c.caption)));
  }
}

// Each AppendBoxToLog call reopens the file in append mode, so two calls leave two blocks in call
// order, here under a folder with a non-ASCII name.
TEST_F(AppFolder, BoxLogKeepsEveryBoxInOrder) {
  const fs::path log = base_ / Utf8Path("日志") / "box.log";
  // The folder is made here, as AppendBoxToLog creates none.
  fs::create_directories(log.parent_path());
  EXPECT_TRUE(AppendBoxToLog(log, u"Done", u"信息："));
  EXPECT_TRUE(
      AppendBoxToLog(log, u"Done\n\n以下文件夹未能重命名（共 1 个）：\nA：没有权限", u"信息："));
  std::ifstream in(log, std::ios::binary);
  // The file is read back as raw bytes and compared with the exact UTF-8 expected.
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written,
            "=== 信息：\nDone\n=== end\n"
            "=== 信息：\nDone\n\n以下文件夹未能重命名（共 1 个）：\nA：没有权限\n=== end\n");
  // A log that cannot be written says so; nothing is made on the way.
  EXPECT_FALSE(AppendBoxToLog(base_ / Utf8Path("不在") / "box.log", u"Done", u"信息："));
  EXPECT_FALSE(fs::exists(base_ / Utf8Path("不在")));
}

// Twelve failures: the box shows set0 to set9, ten lines, and sums up set10 and set11 as 另有 2 个;
// an empty report gives just Done.
TEST(App, CompletionTextListsAtMostTenFolders) {
  PassReport report;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "set" + std::to_string(i);
    // The names are ASCII, so widening each char in turn yields the same text in UTF-16.
    report.failures.push_back({std::u16string(name.begin(), name.end()), u"", SetVerdict::kInUse});
  }
  const std::string text = Utf8(CompletionText(report));
  // rfind with position 0 can match only at the start, so this is a starts-with check.
  EXPECT_EQ(text.rfind("Done\n", 0), 0u);
  EXPECT_NE(text.find("以下文件夹未能重命名（共 12 个）："), std::string::npos) << text;
  EXPECT_NE(text.find("set9：其中的文件正被其他程序使用，请关闭那个程序后再试"), std::string::npos);
  EXPECT_EQ(text.find("set10："), std::string::npos);
  EXPECT_NE(text.find("……另有 2 个"), std::string::npos) << text;
  EXPECT_EQ(CompletionText(PassReport()), u"Done");
}

// Three reports: a failure named with an emoji and Hangul, a base listing that ended on an error,
// and a base that could not be listed, the one box that does not start with Done.
TEST(App, CompletionTextShowsNamesAsTheyAreAndSaysWhatWasNotRead) {
  static const struct {
    const char* label;
    PassReport report;
    std::vector<std::string> says;
    bool starts_with_done;
  } kCases[] = {
      {"a name beyond code page 936, a set not read whole",
       {.subfolders = 2,
        .visited = 2,
        .failures = {{u"\U0001F600 \uD55C\uAD6D", u"", SetVerdict::kContentUnreadable},
                     {u"Deep", u"", SetVerdict::kTreeTooDeep}}},
       {"\n😀 한국：其中部分内容无法读取", "\nDeep：文件夹层级太深"},
       true},
      {"the base folder's listing ended on an error",
       {.base_listing_incomplete = true,
        .subfolders = 1,
        .visited = 1,
        .renamed = 1,
        .failures = {}},
       {"可能有文件夹被遗漏了"},
       true},
      {"the base folder could not be listed",
       {.ending = PassEnding::kBaseUnreadable, .failures = {}},
       {"无法读取这个文件夹。", "没有重命名任何文件夹。"},
       false},
  };
  for (const auto& c : kCases) {
    const std::string text = Utf8(CompletionText(c.report));
    // Whether the text starts with Done must match the row: the unreadable base opens with its
    // error instead.
    EXPECT_EQ(text.rfind("Done", 0) == 0, c.starts_with_done) << c.label << ": " << text;
    // No case may contain a '?', so every name must come through whole.
    EXPECT_EQ(text.find('?'), std::string::npos) << c.label << ": " << text;
    for (const std::string& piece : c.says) {
      EXPECT_NE(text.find(piece), std::string::npos) << c.label << ": " << text;
    }
  }
}

// When nothing was renamed and every rename failure has one reason, access denied or write
// protection, one sentence with the count replaces the list; mixed reasons or a renamed set bring
// back a line per folder.
TEST(App, CompletionTextSaysOnceWhenEveryRenameWasRefusedForPermission) {
  using R = SetVerdict;
  // The permission sentence ends with advice worded by kNativePathStyle, so the part searched for
  // is picked per platform.
  const std::string cause = kNativePathStyle == PathStyle::kWindows ? "允许应用通过受控制文件夹访问"
                                                                    : "共享或系统安全设置";
  static const struct {
    const char* label;
    std::int32_t renamed;
    std::vector<std::pair<std::u16string, SetVerdict>> failures;
    std::string starts;      // the box's first lines
    bool sentence;           // the permission sentence is there
    const char* listed;      // the listing's header, or nullptr for none
    // False unless set: only the rows where every rename met write protection expect the hint.
    bool card_hint = false;  // what to do about a write-protected volume is said
  } kCases[] = {
      {"every rename refused",
       0,
       {{u"A", R::kAccessDenied}, {u"B", R::kAccessDenied}, {u"C", R::kAccessDenied}},
       "Done\n\n没有权限重命名这里的文件夹，3 个文件夹未能重命名。",
       true,
       nullptr},
      {"every rename refused, and a kept folder listed as ever",
       0,
       {{u"A", R::kAccessDenied}, {u"Pictures", R::kSystemFolder}, {u"B", R::kAccessDenied}},
       "Done\n\n没有权限重命名这里的文件夹，2 个文件夹未能重命名。",
       true,
       "以下文件夹保留原名（共 1 个）：\nPictures：系统使用的文件夹"},
      {"one refused, one in use: a line each",
       0,
       {{u"A", R::kAccessDenied}, {u"B", R::kInUse}},
       "Done\n\n以下文件夹未能重命名（共 2 个）：\nA：没有权限\nB：",
       false,
       "（共 2 个）"},
      {"one refused, one renamed: a line for it",
       1,
       {{u"A", R::kAccessDenied}},
       "Done\n\n以下文件夹未能重命名（共 1 个）：\nA：没有权限",
       false,
       "（共 1 个）"},
      {"every rename met a write-protected volume",
       0,
       {{u"A", R::kWriteProtected}, {u"B", R::kWriteProtected}},
       "Done\n\n磁盘处于写保护或只读状态，2 个文件夹未能重命名。",
       false,
       nullptr,
       true},
      {"every rename write-protected, and a stand-in listed as ever",
       0,
       {{u"CMXG54~S", R::kShownUnderStandIn}, {u"B", R::kWriteProtected}},
       "Done\n\n磁盘处于写保护或只读状态，1 个文件夹未能重命名。",
       false,
       "以下文件夹未能重命名（共 1 个）：\nCMXG54~S：原名含有 Windows 不允许的字符",
       true},
      {"one write-protected, one refused: a line each",
       0,
       {{u"A", R::kWriteProtected}, {u"B", R::kAccessDenied}},
       "Done\n\n以下文件夹未能重命名（共 2 个）：\nA：磁盘处于写保护或只读状态\nB：没有权限",
       false,
       "（共 2 个）"},
      {"nothing to rename but an unreadable set",
       0,
       {{u"A", R::kFolderUnreadable}},
       "Done\n\n以下文件夹未能重命名（共 1 个）：\nA：无法读取这个文件夹",
       false,
       "（共 1 个）"},
  };
  // Other verdicts in the same report stay listed under their own header and are left out of the
  // sentence's count: three failures with one kSystemFolder give 2.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    PassReport report;
    report.renamed = c.renamed;
    for (const auto& [name, reason] : c.failures) report.failures.push_back({name, u"", reason});
    const std::string text = Utf8(CompletionText(report));
    EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text;
    EXPECT_EQ(text.find(cause) != std::string::npos, c.sentence) << text;
    EXPECT_EQ(text.find("写保护开关") != std::string::npos, c.card_hint) << text;
    // Any header with 以下 counts here, so a row with listed null asserts that no listing of any
    // kind was added.
    EXPECT_EQ(text.find("以下") != std::string::npos, c.listed != nullptr) << text;
    if (c.listed != nullptr) {
      EXPECT_NE(text.find(c.listed), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace fenmarrow
