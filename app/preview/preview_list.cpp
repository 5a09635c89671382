/*
 * Keeps the preview rows in arrival order (list order) in rows_, and in order_ a permutation that
 * maps each shown position to a list index. Row, Cell, CopyText and FindTyped go through order_;
 * TotalsText, Shown and LogBlock walk rows_ directly, so sorting never changes them. Add appends
 * to both vectors and re-sorts when a column is chosen. ClickColumn picks the column and
 * direction, and Sort rebuilds order_ from list order with a stable sort. Free functions turn a
 * feed's progress into the status line and the taskbar state.
 */
#include "app/preview/preview_list.h"

#include "app/window/reasons.h"

#include <algorithm>
#include <numeric>

#include "app/window/window_texts.h"
#include "tagging/size_text.h"
#include "text/case_fold.h"

namespace fenmarrow {
namespace {

struct ColumnText {
  PreviewColumn column;
  std::u16string_view title;
  bool number;
};

constexpr ColumnText kColumnTexts[] = {
    {PreviewColumn::kFolder, u"文件夹", false}, {PreviewColumn::kNewName, u"新名称", false},
    {PreviewColumn::kPictures, u"图片", true},  {PreviewColumn::kVideos, u"视频", true},
    {PreviewColumn::kSize, u"大小", true},      {PreviewColumn::kReason, u"原因", false},
};

// A column missing from kColumnTexts falls back to the folder column's title and alignment.
const ColumnText& TextOf(PreviewColumn column) {
  for (const ColumnText& text : kColumnTexts) {
    if (text.column == column) return text;
  }
  return kColumnTexts[0];
}

std::u16string Optional(const std::optional<std::int32_t>& value) {
  return value ? DecimalText(*value) : u"";
}

// A field of a tab-separated line: what would split it becomes a space.
std::u16string Field(std::u16string text) {
  for (char16_t& unit : text) {
    if (unit == u'\t' || unit == u'\n' || unit == u'\r') unit = u' ';
  }
  return text;
}

// Only ASCII a–z are folded, to upper case; every other unit, Chinese included, compares by its
// code unit.
char16_t Folded(char16_t unit) { return unit >= u'a' && unit <= u'z' ? unit - u'a' + u'A' : unit; }

// -1, 0, 1 as texts compare with ASCII letters folded, then as they are.
int CompareText(const std::u16string& a, const std::u16string& b) {
  // Folded units decide first; when one name is a folded prefix of the other, the shorter comes
  // first; only names equal when folded fall back to their raw units, so "ABC" sorts before "abc"
  // because 'A' < 'a'.
  const std::size_t length = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < length; ++i) {
    if (Folded(a[i]) != Folded(b[i])) return Folded(a[i]) < Folded(b[i]) ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// A folder that was not read counts below every number.
template <typename Number>
int CompareNumber(const std::optional<Number>& a, const std::optional<Number>& b) {
  // Shifts every present value up by one so an unread folder (nullopt → 0) sorts below a real 0 (→
  // 1).
  const auto value = [](const std::optional<Number>& n) { return n ? *n + 1 : Number{0}; };
  if (value(a) == value(b)) return 0;
  return value(a) < value(b) ? -1 : 1;
}

int Compare(const PreviewRow& a, const PreviewRow& b, PreviewColumn column) {
  switch (column) {
    case PreviewColumn::kFolder:
      return CompareText(a.folder, b.folder);
    case PreviewColumn::kNewName:
      return CompareText(a.new_name, b.new_name);
    case PreviewColumn::kPictures:
      return CompareNumber(a.pictures, b.pictures);
    case PreviewColumn::kVideos:
      return CompareNumber(a.videos, b.videos);
    case PreviewColumn::kSize:
      return CompareNumber(a.bytes, b.bytes);
    case PreviewColumn::kReason:
      return CompareText(a.reason, b.reason);
  }
  return 0;
}

// Bytes go through the same formatter the tags use, so 2438 bytes reads as in a tag ("2.38 KB" in
// the tests); its output is ASCII, so widening each byte to char16_t keeps the text.
std::u16string SizeText(std::int64_t bytes) {
  const GbkText text = FormatSizeText(static_cast<double>(bytes));
  return std::u16string(text.begin(), text.end());  // ASCII
}

}  // namespace

std::u16string_view ColumnTitle(PreviewColumn column) { return TextOf(column).title; }

bool IsNumberColumn(PreviewColumn column) { return TextOf(column).number; }

void PreviewList::Add(std::vector<PreviewRow> rows) {
  for (PreviewRow& row : rows) {
    // A new row's list index is its position in rows_, appended to order_ before any re-sort so
    // the two vectors stay the same length.
    order_.push_back(rows_.size());
    rows_.push_back(std::move(row));
  }
  // Sort needs a chosen column; without one the new rows are simply shown last, in list order.
  if (sort_column_) Sort();
}

std::size_t PreviewList::ShownIndex(std::size_t list_index) const {
  // Linear search; an index not in order_ yields size().
  const auto found = std::find(order_.begin(), order_.end(), list_index);
  return static_cast<std::size_t>(found - order_.begin());
}

std::u16string PreviewList::Cell(std::size_t shown, PreviewColumn column) const {
  const PreviewRow& row = Row(shown);
  switch (column) {
    case PreviewColumn::kFolder:
      return row.folder;
    case PreviewColumn::kNewName:
      return row.new_name;
    case PreviewColumn::kPictures:
      return Optional(row.pictures);
    case PreviewColumn::kVideos:
      return Optional(row.videos);
    case PreviewColumn::kSize:
      return row.size_text;
    case PreviewColumn::kReason:
      return row.reason;
  }
  return u"";
}

void PreviewList::ClickColumn(PreviewColumn column) {
  // A click on the column already sorted flips the direction; any other column starts ascending.
  ascending_ = sort_column_ == column ? !ascending_ : true;
  sort_column_ = column;
  Sort();
}

void PreviewList::Sort() {
  const PreviewColumn column = *sort_column_;
  const bool ascending = ascending_;
  // From list order each time, so that equal rows always keep it.
  std::iota(order_.begin(), order_.end(), std::size_t{0});
  std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
    const int order = Compare(rows_[a], rows_[b], column);
    return ascending ? order < 0 : order > 0;
  });
}

std::u16string PreviewList::TotalsText() const {
  // Counts every row, whatever the sort; absent counts of an unread folder add nothing.
  std::int64_t renamed = 0, up_to_date = 0, left = 0, pictures = 0, videos = 0, bytes = 0;
  for (const PreviewRow& row : rows_) {
    switch (row.fate) {
      case PreviewRow::Fate::kRenamed:
        ++renamed;
        break;
      case PreviewRow::Fate::kUpToDate:
        ++up_to_date;
        break;
      case PreviewRow::Fate::kLeftAlone:
        ++left;
        break;
    }
    pictures += row.pictures.value_or(0);
    videos += row.videos.value_or(0);
    bytes += row.bytes.value_or(0);
  }
  return Fill(Text(Say::kPreviewTotals).chinese,
              {DecimalText(renamed), DecimalText(up_to_date), DecimalText(left),
               DecimalText(pictures), DecimalText(videos), SizeText(bytes)});
}

std::u16string PreviewList::CopyText(std::span<const std::size_t> shown,
                                     std::u16string_view newline) const {
  std::u16string text;
  // Writes one tab-separated line: each column's text passed through Field so an embedded tab or
  // line break cannot split the line, then `newline`.
  const auto line = [&](const auto& field) {
    for (std::size_t i = 0; i < std::size(kPreviewColumns); ++i) {
      if (i > 0) text += u'\t';
      text += Field(field(kPreviewColumns[i]));
    }
    text += newline;
  };
  line([](PreviewColumn column) { return std::u16string(ColumnTitle(column)); });
  const auto row = [&](std::size_t at) {
    line([&](PreviewColumn column) { return Cell(at, column); });
  };
  // An empty selection copies every row in shown order; otherwise indices past the end are skipped
  // and the rest keep the order given, duplicates included.
  if (shown.empty()) {
    for (std::size_t at = 0; at < size(); ++at) row(at);
  } else {
    for (std::size_t at : shown) {
      if (at < size()) row(at);
    }
  }
  return text;
}

ShownNames PreviewList::Shown() const {
  ShownNames shown;
  for (const PreviewRow& row : rows_) {
    if (row.fate == PreviewRow::Fate::kRenamed) shown.emplace(row.folder, row.new_name);
  }
  return shown;
}

std::u16string PreviewList::LogBlock() const {
  std::u16string text = u"=== 预览\n";
  for (const PreviewRow& row : rows_) {
    // Only the two names go through Field; counts, size text and reason are written as they are.
    text += Field(row.folder) + u'\t' + Field(row.new_name) + u'\t' + Optional(row.pictures) +
            u'\t' + Optional(row.videos) + u'\t' + row.size_text + u'\t' + row.reason + u'\n';
  }
  return text + u"=== end\n";
}

std::u16string PreviewStatusText(const PreviewFeed::Progress& progress) {
  if (!progress.problem.empty()) return progress.problem;
  // The settings' note is joined with a full-width space (U+3000), and only when there is one.
  const std::u16string counting = progress.counting.empty() ? u"" : u"　" + progress.counting;
  if (!progress.finished) {
    return Fill(Text(Say::kPreviewReading).chinese,
                {DecimalText(progress.read), DecimalText(progress.total)}) +
           counting;
  }
  return Fill(Text(Say::kPreviewRead).chinese, {DecimalText(progress.read)}) + counting;
}

TaskbarProgress PreviewTaskbar(const PreviewFeed::Progress& progress) {
  // Once finished or failed the taskbar shows nothing, so a problem never leaves a frozen bar.
  if (progress.finished || !progress.problem.empty()) return {};
  return {TaskbarState::kNormal, progress.read, progress.total};
}

std::optional<std::size_t> PreviewList::FindTyped(std::u16string_view typed, std::size_t from,
                                                  bool whole_name, bool wrap) const {
  if (typed.empty() || rows_.empty()) return std::nullopt;
  // Typing goes on from the row the user is on; a start past the end is
  // the top.
  if (from >= rows_.size()) from = 0;
  const std::u16string wanted = UpperCaseForNames(typed);
  // Without wrap the search stops at the last shown row: from 1 in a list of 3 it tries rows 1 and
  // 2 only.
  const std::size_t count = wrap ? rows_.size() : rows_.size() - from;
  for (std::size_t step = 0; step < count; ++step) {
    // `shown` is a shown position, so matching follows the current sort; the modulo takes the
    // wrapped search back to the top.
    const std::size_t shown = (from + step) % rows_.size();
    const std::u16string folder = UpperCaseForNames(Cell(shown, PreviewColumn::kFolder));
    if (whole_name ? folder == wanted : folder.starts_with(wanted)) return shown;
  }
  return std::nullopt;
}

}  // namespace fenmarrow
