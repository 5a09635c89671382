// The preview's presenter, which both windows call: what a copy says, the
// selection through a sort and through rows that come later, and the log
// block written once. Run on both builds, so that the two previews cannot
// say different things.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/preview/preview_presenter.h"
#include "test_support/app_window.h"
#include "test_support/platform_fixture.h"
#include "test_support/temp_tree.h"

namespace fenmarrow {
namespace {

using test::Utf8;

PreviewRow Row(std::u16string folder, std::int32_t pictures) {
  PreviewRow row;
  row.folder = folder;
  row.new_name =
      folder + u" [" + std::u16string(1, static_cast<char16_t>(u'0' + pictures)) + u"P-1 KB]";
  row.pictures = pictures;
  row.videos = 0;
  row.bytes = 1024;
  row.size_text = u"1 KB";
  row.fate = PreviewRow::Fate::kRenamed;
  return row;
}

PreviewFeed::Taken Handed(std::vector<PreviewRow> rows, std::int32_t read, std::int32_t total) {
  PreviewFeed::Taken taken;
  taken.rows = std::move(rows);
  taken.progress.read = read;
  taken.progress.total = total;
  taken.progress.finished = read == total;
  return taken;
}

TEST(PreviewPresenter, ACopySaysOnTheStatusLineWhatItDid) {
  static const struct {
    std::vector<std::size_t> selected;  // by where shown
    bool clipboard_taken;
    const char* copied;  // the rows put on the clipboard, after the heading
    const char* status;
  } kCases[] = {
      {{},
       true,
       "B\tB [2P-1 KB]\t2\t0\t1 KB\t\nA\tA [1P-1 KB]\t1\t0\t1 KB\t\nC\tC [3P-1 KB]\t3\t0\t1 KB\t\n",
       "已复制 3 行到剪贴板"},
      // In the order shown, whatever order the window lists them in; a row
      // past the end is passed over.
      {{2, 0, 7},
       true,
       "B\tB [2P-1 KB]\t2\t0\t1 KB\t\nC\tC [3P-1 KB]\t3\t0\t1 KB\t\n",
       "已复制 2 行到剪贴板"},
      {{1},
       false,
       "A\tA [1P-1 KB]\t1\t0\t1 KB\t\n",
       "剪贴板正被其他程序使用，没有复制，请稍后再试。"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.status);
    PreviewPresenter presenter;
    presenter.Take(Handed({Row(u"B", 2), Row(u"A", 1), Row(u"C", 3)}, 3, 3), {});
    std::optional<std::string> put;
    presenter.Copy(c.selected, u"\n", [&](const std::u16string& text) {
      put = Utf8(text);
      return c.clipboard_taken;
    });
    ASSERT_TRUE(put.has_value());
    EXPECT_EQ(*put, std::string("文件夹\t新名称\t图片\t视频\t大小\t原因\n") + c.copied);
    EXPECT_EQ(Utf8(presenter.status()), c.status);
  }
}

TEST(PreviewPresenter, TheSelectionFollowsItsRowsThroughASortAndRowsThatCome) {
  PreviewPresenter presenter;
  EXPECT_EQ(Utf8(presenter.status()), "正在读取 0/0");
  PreviewPresenter::Redraw redraw = presenter.Take(Handed({Row(u"C", 3), Row(u"A", 1)}, 2, 4), {});
  EXPECT_TRUE(redraw.rows_added);
  EXPECT_FALSE(redraw.reordered);  // appended at the end
  EXPECT_EQ(Utf8(presenter.status()), "正在读取 2/4");
  // C, A → A, C by folder: C, selected at 0, stands at 1.
  redraw = presenter.SortBy(PreviewColumn::kFolder, std::vector<std::size_t>{0});
  EXPECT_TRUE(redraw.reordered);
  EXPECT_EQ(redraw.selected, (std::vector<std::size_t>{1}));
  // B joins the sort between them: C at 2 now, A stays at 0.
  redraw = presenter.Take(Handed({Row(u"B", 2)}, 3, 4), std::vector<std::size_t>{0, 1});
  EXPECT_TRUE(redraw.rows_added);
  EXPECT_TRUE(redraw.reordered);
  EXPECT_EQ(redraw.selected, (std::vector<std::size_t>{0, 2}));
  // No row: the selection stays as it was.
  redraw = presenter.Take(Handed({}, 3, 4), std::vector<std::size_t>{2});
  EXPECT_FALSE(redraw.rows_added);
  EXPECT_EQ(redraw.selected, (std::vector<std::size_t>{2}));
  EXPECT_EQ(Utf8(presenter.Shown().at(u"C")), "C [3P-1 KB]");
}

TEST(PreviewPresenter, TheRowsGoToTheBoxLogOnceEveryRowIsThereAndOnce) {
  const test::TempTree tree;
  const std::filesystem::path log = tree.Path("box.log");
  const test::ScopedEnv asked("FENMARROW_BOX_LOG", test::Utf8Of(log));
  const auto logged = [&log] {
    std::ifstream in(log, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  PreviewPresenter presenter;
  presenter.Take(Handed({Row(u"B", 2)}, 1, 2), {});
  EXPECT_FALSE(std::filesystem::exists(log)) << "logged before every row was there";
  presenter.Take(Handed({Row(u"A", 1)}, 2, 2), {});
  presenter.SortBy(PreviewColumn::kFolder, {});
  presenter.Take(Handed({}, 2, 2), {});  // a wake that came late
  EXPECT_TRUE(presenter.finished());
  EXPECT_EQ(logged(),
            "=== 预览\nB\tB [2P-1 KB]\t2\t0\t1 KB\t\nA\tA [1P-1 KB]\t1\t0\t1 KB\t\n=== end\n");
}

}  // namespace
}  // namespace fenmarrow
