// The preview's list as both windows show it: the order by each column,
// the totals, the copied text and the log block.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/preview/preview_layout.h"
#include "app/preview/preview_list.h"
#include "app/preview/preview_rules.h"
#include "test_support/app_window.h"

namespace fenmarrow {
namespace {

using Fate = PreviewRow::Fate;
using test::Utf8;

PreviewRow Read(std::u16string folder, std::u16string new_name, std::int32_t pictures,
                std::int32_t videos, std::int64_t bytes, std::u16string size_text, Fate fate,
                std::u16string reason = u"") {
  PreviewRow row;
  row.folder = std::move(folder);
  row.new_name = std::move(new_name);
  row.pictures = pictures;
  row.videos = videos;
  row.bytes = bytes;
  row.size_text = std::move(size_text);
  row.fate = fate;
  row.reason = std::move(reason);
  return row;
}

PreviewRow NotRead(std::u16string folder, std::u16string reason) {
  PreviewRow row;
  row.folder = std::move(folder);
  row.reason = std::move(reason);
  row.fate = Fate::kLeftAlone;
  return row;
}

// In list order: sizes chosen so that a sort by the size text ("900 B" after
// "1.5 KB") would differ from the sort by bytes.
std::vector<PreviewRow> Sample() {
  return {
      Read(u"summer", u"summer [2P-1.5 KB]", 2, 0, 1536, u"1.5 KB", Fate::kRenamed),
      NotRead(u".git", u"隐藏的文件夹"),
      Read(u"Trip [1P-900 B]", u"", 1, 0, 900, u"900 B", Fate::kUpToDate, u"标签已是最新"),
      Read(u"Autumn", u"Autumn [10P-2V 3 MB]", 10, 2, 3145728, u"3 MB", Fate::kRenamed),
      Read(u"Taken", u"", 1, 0, 1024, u"1 KB", Fate::kLeftAlone, u"已有同名的文件或文件夹"),
  };
}

std::vector<std::string> ShownFolders(const PreviewList& list) {
  std::vector<std::string> folders;
  for (std::size_t i = 0; i < list.size(); ++i) folders.push_back(Utf8(list.Row(i).folder));
  return folders;
}

TEST(Preview, ColumnsSortNumbersAsNumbersAndTheSizeByItsBytes) {
  static const struct {
    std::vector<PreviewColumn> clicks;
    std::vector<std::string> shown;
  } kCases[] = {
      {{}, {"summer", ".git", "Trip [1P-900 B]", "Autumn", "Taken"}},
      // Letters in either case alike: "summer" after "Autumn".
      {{PreviewColumn::kFolder}, {".git", "Autumn", "summer", "Taken", "Trip [1P-900 B]"}},
      {{PreviewColumn::kFolder, PreviewColumn::kFolder},
       {"Trip [1P-900 B]", "Taken", "summer", "Autumn", ".git"}},
      // 10 after 2, and the folder not read before every number; equal
      // counts keep list order.
      {{PreviewColumn::kPictures}, {".git", "Trip [1P-900 B]", "Taken", "summer", "Autumn"}},
      {{PreviewColumn::kVideos}, {".git", "summer", "Trip [1P-900 B]", "Taken", "Autumn"}},
      {{PreviewColumn::kSize}, {".git", "Trip [1P-900 B]", "Taken", "summer", "Autumn"}},
      {{PreviewColumn::kSize, PreviewColumn::kSize},
       {"Autumn", "summer", "Taken", "Trip [1P-900 B]", ".git"}},
      // A new column starts ascending again.
      {{PreviewColumn::kSize, PreviewColumn::kSize, PreviewColumn::kPictures},
       {".git", "Trip [1P-900 B]", "Taken", "summer", "Autumn"}},
      {{PreviewColumn::kNewName}, {".git", "Trip [1P-900 B]", "Taken", "Autumn", "summer"}},
      // Reasons as text: 已有同名… before 标签已是最新 before 隐藏….
      {{PreviewColumn::kReason}, {"summer", "Autumn", "Taken", "Trip [1P-900 B]", ".git"}},
  };
  for (const auto& c : kCases) {
    PreviewList list;
    list.Add(Sample());
    for (PreviewColumn column : c.clicks) list.ClickColumn(column);
    std::string trace;
    for (PreviewColumn column : c.clicks) trace += Utf8(ColumnTitle(column)) + " ";
    SCOPED_TRACE(trace);
    EXPECT_EQ(ShownFolders(list), c.shown);
    for (std::size_t shown = 0; shown < list.size(); ++shown) {
      EXPECT_EQ(list.ShownIndex(list.ListIndex(shown)), shown);
    }
  }
}

// Rows with equal keys keep list order, either way round; a short list
// would show the same with a sort that does not keep it.
TEST(Preview, ManyRowsWithEqualKeysKeepListOrder) {
  constexpr int kRows = 40;
  std::vector<PreviewRow> rows;
  std::vector<std::string> even, odd;  // list order within each count
  for (int i = 0; i < kRows; ++i) {
    // Names that sort against list order, so that no fallback to the name hides it.
    std::string name(1, 'S');
    name += std::to_string(100 - i);
    rows.push_back(
        Read(std::u16string(name.begin(), name.end()), u"x", i % 2, 0, 7, u"7 B", Fate::kRenamed));
    (i % 2 == 0 ? even : odd).push_back(name);
  }
  const auto joined = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  std::vector<std::string> in_list_order;
  for (const PreviewRow& row : rows) in_list_order.push_back(Utf8(row.folder));
  static const struct {
    std::vector<PreviewColumn> clicks;
    bool by_pictures;  // else every key is equal
    bool ascending;
  } kCases[] = {
      {{PreviewColumn::kPictures}, true, true},
      {{PreviewColumn::kPictures, PreviewColumn::kPictures}, true, false},
      {{PreviewColumn::kSize}, false, true},
      {{PreviewColumn::kSize, PreviewColumn::kSize}, false, false},
      {{PreviewColumn::kVideos}, false, true},
  };
  for (const auto& c : kCases) {
    PreviewList list;
    list.Add(rows);
    for (PreviewColumn column : c.clicks) list.ClickColumn(column);
    SCOPED_TRACE(Utf8(ColumnTitle(c.clicks[0])) + (c.ascending ? " ascending" : " descending"));
    const std::vector<std::string> expected = !c.by_pictures ? in_list_order
                                              : c.ascending  ? joined(even, odd)
                                                             : joined(odd, even);
    EXPECT_EQ(ShownFolders(list), expected);
  }
}

// A set left alone unread (a share's stand-in) has no scan and shows no
// counts; one whose name takes no tag (no text, or one undo could not give
// back) shows none either, read or not. One read whole shows its own.
TEST(Preview, ASetLeftAloneUnreadShowsNoCounts) {
  static const struct {
    std::optional<SetVerdict> kept;
    bool counts_shown;
  } kCases[] = {
      {SetVerdict::kShownUnderStandIn, false},
      {SetVerdict::kNameNotRepresentable, false},
      {SetVerdict::kPathTooLong, true},
      {std::nullopt, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kept ? static_cast<int>(*c.kept) : -1);
    SetPlan plan;
    plan.old_name = FILE_PATH_LITERAL("CMXG54~S");
    plan.display_name = u"CMXG54~S";
    plan.new_name = c.kept ? NativeString() : NativeString(FILE_PATH_LITERAL("CMXG54~S [0 B]"));
    plan.kept_because = c.kept;
    if (c.kept != SetVerdict::kShownUnderStandIn) plan.scan.emplace();  // read whole
    const PreviewRow row = RowOfSet({plan, c.kept.value_or(SetVerdict::kDone),
                                     c.kept ? SetFate::kLeftAlone : SetFate::kRenamed});
    EXPECT_EQ(row.pictures.has_value(), c.counts_shown);
    EXPECT_EQ(row.videos.has_value(), c.counts_shown);
    EXPECT_EQ(row.bytes.has_value(), c.counts_shown);
    EXPECT_EQ(row.size_text.empty(), !c.counts_shown);
  }
}

TEST(Preview, RowsThatComeLaterJoinTheSortAndTheTotals) {
  PreviewList list;
  std::vector<PreviewRow> rows = Sample();
  std::vector<PreviewRow> later(std::make_move_iterator(rows.begin() + 3),
                                std::make_move_iterator(rows.end()));
  rows.resize(3);
  list.Add(std::move(rows));
  list.ClickColumn(PreviewColumn::kSize);
  list.ClickColumn(PreviewColumn::kSize);
  EXPECT_EQ(Utf8(list.TotalsText()),
            "将重命名 1 个，标签已是最新 1 个，不重命名 1 个；共 3 张图片、0 个视频，2.38 KB");
  list.Add(std::move(later));
  EXPECT_EQ(ShownFolders(list),
            (std::vector<std::string>{"Autumn", "summer", "Taken", "Trip [1P-900 B]", ".git"}));
  EXPECT_EQ(Utf8(list.TotalsText()),
            "将重命名 2 个，标签已是最新 1 个，不重命名 2 个；共 14 张图片、2 个视频，3 MB");
  EXPECT_EQ(Utf8(PreviewList().TotalsText()),
            "将重命名 0 个，标签已是最新 0 个，不重命名 0 个；共 0 张图片、0 个视频，0 B");
}

// Typing in the list lands on the first row shown, from the one the user is
// on, whose folder starts with the letters typed.
TEST(Preview, TypingFindsTheFirstFolderThatStartsWithTheLettersTyped) {
  PreviewList list;
  std::vector<PreviewRow> rows = Sample();
  rows.push_back(Read(u"照片 2020", u"照片 2020 [1P-1 B]", 1, 0, 1, u"1 B", Fate::kRenamed));
  list.Add(std::move(rows));
  list.ClickColumn(PreviewColumn::kFolder);
  ASSERT_EQ(ShownFolders(list), (std::vector<std::string>{".git", "Autumn", "summer", "Taken",
                                                          "Trip [1P-900 B]", "照片 2020"}));
  constexpr std::optional<std::size_t> kNone;
  static const struct {
    const char* label;
    std::u16string_view typed;
    std::size_t from;
    bool whole_name;
    bool wrap;
    std::optional<std::size_t> found;
  } kCases[] = {
      {"a letter", u"t", 0, false, true, 3},
      {"letters in other case", u"TR", 0, false, true, 4},
      {"the row the user is on matches", u"t", 4, false, true, 4},
      {"from below, round to the top", u"s", 4, false, true, 2},
      {"from below, no wrap", u"s", 4, false, false, kNone},
      {"a dot", u".", 1, false, true, 0},
      {"Chinese", u"照", 0, false, true, 5},
      {"a whole name", u"autumn", 0, true, true, 1},
      {"part of a name is no whole name", u"autu", 0, true, true, kNone},
      {"no folder starts so", u"x", 0, false, true, kNone},
      {"a name further in is no start", u"umm", 0, false, true, kNone},
      {"nothing typed", u"", 0, false, true, kNone},
      {"a start past the end is the top", u"a", 99, false, false, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(list.FindTyped(c.typed, c.from, c.whole_name, c.wrap), c.found);
  }
  EXPECT_EQ(PreviewList().FindTyped(u"a", 0, false, true), kNone) << "an empty list";
}

TEST(Preview, CopiesTheSelectedRowsOrAllAsTabSeparatedText) {
  PreviewList list;
  std::vector<PreviewRow> rows = Sample();
  rows.push_back(NotRead(u"tab\there\nand there", u"链接的文件夹"));
  list.Add(std::move(rows));
  list.ClickColumn(PreviewColumn::kPictures);
  const std::string heading = "文件夹\t新名称\t图片\t视频\t大小\t原因";
  static const struct {
    std::vector<std::size_t> shown;
    const char* newline;
    std::string text;  // after the heading
  } kCases[] = {
      {{5}, "\r\n", "Autumn\tAutumn [10P-2V 3 MB]\t10\t2\t3 MB\t\r\n"},
      // In the order given, as the list shows them; one out of range is
      // passed over.
      {{2, 0, 99},
       "\n",
       "Trip [1P-900 B]\t\t1\t0\t900 B\t标签已是最新\n.git\t\t\t\t\t隐藏的文件夹\n"},
      {{},
       "\n",
       ".git\t\t\t\t\t隐藏的文件夹\ntab here and there\t\t\t\t\t链接的文件夹\n"
       "Trip [1P-900 B]\t\t1\t0\t900 B\t标签已是最新\nTaken\t\t1\t0\t1 KB\t已有同名的文件或文件夹\n"
       "summer\tsummer [2P-1.5 KB]\t2\t0\t1.5 KB\t\n"
       "Autumn\tAutumn [10P-2V 3 MB]\t10\t2\t3 MB\t\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const std::u16string newline(c.newline, c.newline + std::char_traits<char>::length(c.newline));
    EXPECT_EQ(Utf8(list.CopyText(c.shown, newline)), heading + c.newline + c.text);
  }
}

TEST(Preview, TheLogBlockListsEveryRowInListOrderWhateverTheSort) {
  PreviewList list;
  list.Add(Sample());
  list.ClickColumn(PreviewColumn::kFolder);
  EXPECT_EQ(Utf8(list.LogBlock()),
            "=== 预览\n"
            "summer\tsummer [2P-1.5 KB]\t2\t0\t1.5 KB\t\n"
            ".git\t\t\t\t\t隐藏的文件夹\n"
            "Trip [1P-900 B]\t\t1\t0\t900 B\t标签已是最新\n"
            "Autumn\tAutumn [10P-2V 3 MB]\t10\t2\t3 MB\t\n"
            "Taken\t\t1\t0\t1 KB\t已有同名的文件或文件夹\n"
            "=== end\n");
  EXPECT_EQ(Utf8(PreviewList().LogBlock()), "=== 预览\n=== end\n");
}

TEST(Preview, TheStatusLineShowsTheReadingThenItsEnd) {
  static const struct {
    std::int32_t read, total;
    bool finished;
    const char16_t* problem;
    const char* status;
  } kCases[] = {
      {0, 0, false, u"", "正在读取 0/0"},
      {12, 120, false, u"", "正在读取 12/120"},
      {120, 120, true, u"", "已读取 120 个文件夹"},
      {0, 0, true, u"无法读取这个文件夹。", "无法读取这个文件夹。"},
  };
  for (const auto& c : kCases) {
    PreviewFeed::Progress progress;
    progress.read = c.read;
    progress.total = c.total;
    progress.finished = c.finished;
    progress.problem = c.problem;
    EXPECT_EQ(Utf8(PreviewStatusText(progress)), c.status);
  }
}

bool operator==(const ControlPlace& a, const ControlPlace& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

// The Win32 preview's places, at 96 and 144 DPI and when shrunk.
TEST(Preview, TheLayoutScalesWithTheDpiAndFollowsTheSize) {
  static const struct {
    int width, height, dpi;
    PreviewPlaces places;
  } kCases[] = {
      {760,
       420,
       96,
       {{10, 10, 740, 20}, {10, 36, 740, 340}, {10, 386, 634, 20}, {654, 382, 96, 28}}},
      {1140,
       630,
       144,
       {{15, 15, 1110, 30}, {15, 54, 1110, 510}, {15, 579, 951, 30}, {981, 573, 144, 42}}},
      // Dragged wider and lower: the list takes it all; the button stays in
      // its corner.
      {900,
       500,
       96,
       {{10, 10, 880, 20}, {10, 36, 880, 420}, {10, 466, 774, 20}, {794, 462, 96, 28}}},
      // Smaller than it can be: nothing gets a negative size.
      {40, 40, 96, {{10, 10, 20, 20}, {10, 36, 20, 0}, {10, 6, 0, 20}, {-66, 2, 96, 28}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.dpi);
    const PreviewPlaces places = PreviewLayout(c.width, c.height, c.dpi);
    EXPECT_TRUE(places.status == c.places.status);
    EXPECT_TRUE(places.list == c.places.list);
    EXPECT_TRUE(places.totals == c.places.totals);
    EXPECT_TRUE(places.run == c.places.run);
  }
}

}  // namespace
}  // namespace fenmarrow
