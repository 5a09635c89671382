// What both preview windows do alike, so that they cannot drift apart: the
// rows as the reading hands them over, the status and totals lines, the
// block logged once every set is read, the sort that keeps the selection,
// and what a copy says. A window shows what this returns and asks it on
// every key and click; it draws, it decides nothing. Neither Qt nor
// windows.h here.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/preview/preview_feed.h"
#include "app/preview/preview_list.h"
#include "app/preview/shown_names.h"

namespace fenmarrow {

class PreviewPresenter {
 public:
  PreviewPresenter();

  // The list the window shows, cell by cell (PreviewList::Cell).
  const PreviewList& list() const { return list_; }
  // The line above the list: the reading's progress, or what a copy did.
  const std::u16string& status() const { return status_; }
  // The line below the list (PreviewList::TotalsText).
  std::u16string totals() const { return list_.TotalsText(); }
  // Whether every row is there (or nothing could be read).
  bool finished() const { return finished_; }
  // What the taskbar button shows while the preview reads (PreviewTaskbar).
  const TaskbarProgress& taskbar() const { return taskbar_; }

  // What a window redraws after a change.
  struct Redraw {
    bool rows_added = false;  // rows were appended at the end
    bool reordered = false;   // the rows may stand elsewhere than before
    // The rows to show selected, by where they now stand (0 at the top):
    // those that were selected, wherever the change moved them.
    std::vector<std::size_t> selected;
  };

  // Takes what the feed handed over (PreviewFeed::Take), with the rows
  // `selected` now by where they stand. Once every set is read, the list's
  // block goes to the box log, once. (rows {B}, then {A} in a list sorted
  // by folder, B selected at 0) → {rows_added, reordered, selected {1}}.
  Redraw Take(PreviewFeed::Taken taken, std::span<const std::size_t> selected);

  // A click on a column's heading: sorts by it (a second click reverses),
  // keeping the rows `selected` selected. ({A, B} by folder, A selected at
  // 0, kFolder clicked again) → {reordered, selected {1}}.
  Redraw SortBy(PreviewColumn column, std::span<const std::size_t> selected);

  // Ctrl+C: puts the rows `selected` (every row when none is) on the
  // clipboard through `put`, as tab-separated lines ending with `newline`,
  // and says on the status line what it did: `put` answering true →
  // u"已复制 2 行到剪贴板"; false (another program holds the clipboard) →
  // u"剪贴板正被其他程序使用，没有复制，请稍后再试。".
  void Copy(std::span<const std::size_t> selected, std::u16string_view newline,
            const std::function<bool(const std::u16string& text)>& put);

  // What the list shows a click would rename, for its "执行".
  ShownNames Shown() const { return list_.Shown(); }

 private:
  // The rows `selected` by where they stand, as their places in list order,
  // which a sort or rows that come keep.
  std::vector<std::size_t> ListRows(std::span<const std::size_t> selected) const;
  std::vector<std::size_t> ShownRows(const std::vector<std::size_t>& list_rows) const;

  PreviewList list_;
  std::u16string status_;
  bool finished_ = false;
  bool logged_ = false;
  TaskbarProgress taskbar_;
};

}  // namespace fenmarrow
