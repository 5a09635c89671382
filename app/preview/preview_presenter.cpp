/*
 * Holds the preview list with its status line, finished flag and taskbar state, and turns feed
 * hand-overs, column clicks and copies into what a window redraws. Selections arrive as shown
 * positions and are turned into list-order positions before the list changes, then back
 * afterwards, so the same rows stay selected.
 */
#include "app/preview/preview_presenter.h"

#include <algorithm>
#include <cstdint>

#include "app/window/box_log.h"
#include "app/window/reasons.h"
#include "app/window/window_texts.h"

namespace fenmarrow {

// Starts from a default Progress, so the status line reads as a reading of nothing yet.
PreviewPresenter::PreviewPresenter() : status_(PreviewStatusText({})) {}

std::vector<std::size_t> PreviewPresenter::ListRows(std::span<const std::size_t> selected) const {
  std::vector<std::size_t> rows;
  for (std::size_t shown : selected) {
    // Positions past the end are dropped, so a stale selection never reaches ListIndex.
    if (shown < list_.size()) rows.push_back(list_.ListIndex(shown));
  }
  return rows;
}

std::vector<std::size_t> PreviewPresenter::ShownRows(
    const std::vector<std::size_t>& list_rows) const {
  std::vector<std::size_t> shown;
  shown.reserve(list_rows.size());
  for (std::size_t row : list_rows) shown.push_back(list_.ShownIndex(row));
  // Sorted ascending, whatever order the sort left these rows in.
  std::sort(shown.begin(), shown.end());
  return shown;
}

PreviewPresenter::Redraw PreviewPresenter::Take(PreviewFeed::Taken taken,
                                                std::span<const std::size_t> selected) {
  Redraw redraw;
  if (!taken.rows.empty()) {
    // Taken before Add, because afterwards a shown position may name another row.
    const std::vector<std::size_t> rows = ListRows(selected);
    list_.Add(std::move(taken.rows));
    redraw.rows_added = true;
    // New rows are appended at the end, so only an active sort can move the rows already shown.
    redraw.reordered = list_.sort_column().has_value();
    redraw.selected = ShownRows(rows);
  } else {
    redraw.selected.assign(selected.begin(), selected.end());
  }
  status_ = PreviewStatusText(taken.progress);
  finished_ = taken.progress.finished;
  taskbar_ = PreviewTaskbar(taken.progress);
  // logged_ keeps a late wake that again reports finished from logging the block a second time.
  if (finished_ && !logged_) {
    logged_ = true;
    LogText(list_.LogBlock());
  }
  return redraw;
}

PreviewPresenter::Redraw PreviewPresenter::SortBy(PreviewColumn column,
                                                  std::span<const std::size_t> selected) {
  const std::vector<std::size_t> rows = ListRows(selected);
  list_.ClickColumn(column);
  Redraw redraw;
  redraw.reordered = true;
  redraw.selected = ShownRows(rows);
  return redraw;
}

void PreviewPresenter::Copy(std::span<const std::size_t> selected, std::u16string_view newline,
                            const std::function<bool(const std::u16string& text)>& put) {
  std::vector<std::size_t> shown;
  for (std::size_t row : selected) {
    if (row < list_.size()) shown.push_back(row);
  }
  std::sort(shown.begin(), shown.end());
  const bool copied = put(list_.CopyText(shown, newline));
  // When no valid row is selected, the status counts every row in the list.
  const std::size_t count = shown.empty() ? list_.size() : shown.size();
  status_ = copied ? Fill(Text(Say::kPreviewCopied).chinese,
                          {DecimalText(static_cast<std::int64_t>(count))})
                   : std::u16string(Text(Say::kPreviewNotCopied).chinese);
}

}  // namespace fenmarrow
