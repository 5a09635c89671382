// The preview's list as both windows show it: its rows in the order shown,
// the text of every cell, the sort by a column, the totals line, the status
// line while it fills, the text Ctrl+C copies and the block the end-to-end
// tests read from FENMARROW_BOX_LOG. The windows only show it. Neither Qt
// nor windows.h here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/preview/preview_feed.h"
#include "app/preview/shown_names.h"
#include "app/window/taskbar_progress.h"

namespace fenmarrow {

enum class PreviewColumn { kFolder, kNewName, kPictures, kVideos, kSize, kReason };

// The columns from left to right.
inline constexpr PreviewColumn kPreviewColumns[] = {
    PreviewColumn::kFolder, PreviewColumn::kNewName, PreviewColumn::kPictures,
    PreviewColumn::kVideos, PreviewColumn::kSize,    PreviewColumn::kReason,
};

// A column's heading. kNewName → u"新名称".
std::u16string_view ColumnTitle(PreviewColumn column);

// Whether a column holds numbers, shown right-aligned. kSize → true.
bool IsNumberColumn(PreviewColumn column);

// The caption of the preview window.
inline constexpr std::u16string_view kPreviewCaption = u"预览";
// Its button, which runs the pass as the main window's does.
inline constexpr std::u16string_view kPreviewRunText = u"执行";

class PreviewList {
 public:
  // Adds rows that follow the ones added before in list order; a sorted
  // list keeps its sort. ({B}, then {A}) → list order B, A; sorted by
  // folder, A is shown first.
  void Add(std::vector<PreviewRow> rows);

  std::size_t size() const { return rows_.size(); }
  // The row shown at `shown` (0 at the top).
  const PreviewRow& Row(std::size_t shown) const { return rows_[order_[shown]]; }
  // Where the row shown at `shown` came in list order, and back: {B, A}
  // sorted by folder → ListIndex(0) == 1, ShownIndex(0) == 1.
  std::size_t ListIndex(std::size_t shown) const { return order_[shown]; }
  std::size_t ShownIndex(std::size_t list_index) const;

  // The text of a cell: names and reasons as they are, counts in decimal,
  // the size as tags write it; "" where the folder was not read.
  // ({Summer, .., 120 pictures, ..}, kPictures) → u"120".
  std::u16string Cell(std::size_t shown, PreviewColumn column) const;

  // Sorts by `column`: names and reasons as text (ASCII letters in either
  // case alike), counts as numbers, the size by its bytes; a folder not read
  // comes before every number. Rows that compare equal keep list order. A
  // second click on the sorted column reverses it: ClickColumn(kSize) twice
  // → the biggest set first.
  void ClickColumn(PreviewColumn column);
  std::optional<PreviewColumn> sort_column() const { return sort_column_; }
  bool ascending() const { return ascending_; }

  // The totals line: how many will be renamed, are up to date, are left
  // alone, and the pictures, videos and size of every folder read.
  // {renamed 2P 1 KB, up to date 1V 1 KB, hidden} →
  // u"将重命名 1 个，标签已是最新 1 个，不重命名 1 个；共 2 张图片、1 个视频，2 KB"
  std::u16string TotalsText() const;

  // The rows `shown` (every row when empty), in the order given, as
  // tab-separated text under a line of headings, each line ending with
  // `newline`. A tab or line break inside a name becomes a space.
  // ({0}, u"\r\n") with Summer shown first →
  // u"文件夹\t新名称\t图片\t视频\t大小\t原因\r\nSummer\tSummer [1P-10 B]\t1\t0\t10 B\t\r\n"
  std::u16string CopyText(std::span<const std::size_t> shown, std::u16string_view newline) const;

  // What the list shows a click would rename, for the click its "执行"
  // makes: each renamed row's new name by its folder. {Summer → "Summer
  // [1P-10 B]", Trip up to date} → {u"Summer" → u"Summer [1P-10 B]"}.
  ShownNames Shown() const;

  // The block the preview appends to FENMARROW_BOX_LOG once every set is
  // read: "=== 预览", a line per row in list order (old name, new name,
  // pictures, videos, size text, reason, split by tabs; empty fields where
  // there is nothing to say), "=== end".
  // {Summer → "Summer [1P-10 B]"} → u"=== 预览\nSummer\tSummer [1P-10 B]\t1\t0\t10 B\t\n=== end\n"
  std::u16string LogBlock() const;

  // The row a user typing `typed` in the list lands on, as Explorer finds
  // it: the first one shown at `from` or below whose folder starts with the
  // letters typed (`whole_name`: is the whole name), letters in either case
  // alike; past the last row it goes on from the top when `wrap`. nullopt
  // when no row matches. Shown {Autumn, Summer, Spring}: (u"sp", 0) → 2;
  // (u"S", 2) → 2; (u"a", 1, wrap) → 0; (u"a", 1, no wrap) → nullopt.
  std::optional<std::size_t> FindTyped(std::u16string_view typed, std::size_t from, bool whole_name,
                                       bool wrap) const;

 private:
  void Sort();

  std::vector<PreviewRow> rows_;    // in list order
  std::vector<std::size_t> order_;  // list indices in the order shown
  std::optional<PreviewColumn> sort_column_;
  bool ascending_ = true;
};

// The status line above the list: while it fills, u"正在读取 12/120"; then
// u"已读取 120 个文件夹"; or why nothing could be read. The settings' note
// follows: u"已读取 120 个文件夹　另计格式：图片 HEIC".
std::u16string PreviewStatusText(const PreviewFeed::Progress& progress);

// What the taskbar button shows while the preview reads: the sets read of
// those listed, then nothing once all are read or nothing can be.
// {read 12, total 120} → {kNormal, 12, 120}; {finished} → {kNone}.
TaskbarProgress PreviewTaskbar(const PreviewFeed::Progress& progress);

}  // namespace fenmarrow
