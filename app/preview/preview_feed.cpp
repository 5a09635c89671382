#include "app/preview/preview_feed.h"

#include <map>
#include <mutex>
#include <stop_token>
#include <utility>

#include "app/preview/preview_feed_seam.h"
#include "app/preview/preview_rules.h"
#include "app/settings/counting_settings.h"
#include "app/settings/settings_texts.h"
#include "app/window/reasons.h"
#include "app/window/window_texts.h"
#include "fsquery/folder_link.h"
#include "fsquery/thread_group.h"
#include "pass/journaled_pass.h"
#include "tagging/tagging_pass.h"

namespace fenmarrow {

struct PreviewFeed::Shared {
  explicit Shared(BaseFolderState folder) : library(std::move(folder)) {}

  const BaseFolderState library;
  std::optional<ScanProbe> probe;  // the test seam's, as it was when the feed began
  std::stop_source stop;

  mutable std::mutex mutex;
  std::function<void()> wake;  // cleared by the feed's destructor
  bool woken = false;          // wake called, rows not taken since
  std::vector<PreviewRow> ready;
  Progress progress;
};

namespace {

std::mutex g_probe_mutex;
std::optional<ScanProbe> g_probe;

using Shared = PreviewFeed::Shared;

// One reading of the library on the feed's thread: the dry run, renaming
// nothing, its sets' rows in list order among those of the folders it
// passes over.
class LibraryReading {
 public:
  explicit LibraryReading(Shared& shared) : shared_(shared) {}

  void Run() {
    const std::u16string problem = Read();
    const std::lock_guard<std::mutex> lock(shared_.mutex);
    shared_.progress.problem = problem;
    shared_.progress.finished = !shared_.stop.stop_requested();
    Wake();
  }

 private:
  struct Slot {
    std::optional<PreviewRow> row;  // once known
  };

  // Reads the library; why nothing could be read, or u"".
  std::u16string Read() {
    const BaseFolderState& base = shared_.library;
    if (!base.ready()) return PreviewProblemText(base);
    PassHooks hooks;
    hooks.stop = shared_.stop.get_token();
    // Counted as a click would count now.
    const LoadedSettings settings = LoadCountingSettings();
    hooks.counting = settings.settings.rule;
    {
      const std::lock_guard<std::mutex> lock(shared_.mutex);
      shared_.progress.counting = SettingsNoteText(settings);
    }
    hooks.probe = shared_.probe ? &*shared_.probe : nullptr;
    // A reader blocked on a share that stopped answering is left behind as
    // a closing window leaves the pass's.
    hooks.stop_wait = kCloseWait;
    PassRun run(*base.library, RenameMode::kCheck, nullptr, "", hooks);
    const PassOpening& opening = *run.opening();
    switch (opening.outcome) {
      case PassOpening::Outcome::kBaseRefused:
        return RefusalLine(opening.refusal);
      case PassOpening::Outcome::kBaseUnreadable:
        return std::u16string(Text(Say::kCannotReadShort).chinese);
      case PassOpening::Outcome::kReady:
        break;
    }
    for (const ListedFolder& folder : opening.folders) {
      const std::optional<FolderKind> kind = KindOf(base.library->path(), folder, IsLinkToFolder);
      if (!kind) continue;
      Slot slot;
      if (*kind == FolderKind::kSet) {
        sets_.emplace(folder.entry.native_name, slots_.size());
      } else {
        slot.row = RowPassedOver(folder.entry, *kind);
      }
      slots_.push_back(std::move(slot));
    }
    {
      const std::lock_guard<std::mutex> lock(shared_.mutex);
      shared_.progress.total = static_cast<std::int32_t>(slots_.size());
    }
    Deliver();
    while (const std::optional<std::vector<VisitedSet>> batch = run.Next()) {
      for (const VisitedSet& set : *batch) Place(RowOfSet(set), set.plan.old_name);
      Deliver();
    }
    if (run.Finish().ending == PassEnding::kStopped) return u"";
    DeliverTheRest();
    return u"";
  }

  void Place(PreviewRow row, const NativeString& name) {
    const auto slot = sets_.find(name);
    if (slot != sets_.end()) slots_[slot->second].row = std::move(row);
  }

  // Hands over the rows that are ready, up to the first set still read.
  void Deliver() {
    std::vector<PreviewRow> rows;
    while (next_ < slots_.size() && slots_[next_].row) {
      rows.push_back(*std::move(slots_[next_].row));
      ++next_;
    }
    Hand(std::move(rows));
  }

  // Once the pass is over: a set gone since the listing has no row.
  void DeliverTheRest() {
    std::vector<PreviewRow> rows;
    for (; next_ < slots_.size(); ++next_) {
      if (slots_[next_].row) rows.push_back(*std::move(slots_[next_].row));
    }
    const std::lock_guard<std::mutex> lock(shared_.mutex);
    shared_.progress.total = shared_.progress.read + static_cast<std::int32_t>(rows.size());
    HandLocked(std::move(rows));
  }

  void Hand(std::vector<PreviewRow> rows) {
    if (rows.empty()) return;
    const std::lock_guard<std::mutex> lock(shared_.mutex);
    HandLocked(std::move(rows));
  }

  void HandLocked(std::vector<PreviewRow> rows) {
    shared_.progress.read += static_cast<std::int32_t>(rows.size());
    for (PreviewRow& row : rows) shared_.ready.push_back(std::move(row));
    Wake();
  }

  // With the mutex held. Once per taking: a window's message queue is not
  // flooded with one message per set.
  void Wake() {
    if (shared_.woken || !shared_.wake) return;
    shared_.woken = true;
    shared_.wake();
  }

  Shared& shared_;
  std::vector<Slot> slots_;                   // the subfolders listed, in list order
  std::map<NativeString, std::size_t> sets_;  // a set's name → its slot
  std::size_t next_ = 0;                      // the first slot not handed over
};

}  // namespace

void SetPreviewProbe(std::optional<ScanProbe> probe) {
  std::lock_guard<std::mutex> lock(g_probe_mutex);
  g_probe = std::move(probe);
}

PreviewFeed::PreviewFeed(const BaseFolderState& library, std::function<void()> wake)
    : shared_(std::make_shared<Shared>(library)), reading_(std::make_unique<ThreadGroup>()) {
  shared_->wake = std::move(wake);
  {
    const std::lock_guard<std::mutex> lock(g_probe_mutex);
    shared_->probe = g_probe;
  }
  // The thread owns the shared state with the feed: it may outlive the feed
  // when a listing hangs.
  reading_->Start([shared = shared_] { LibraryReading(*shared).Run(); });
}

PreviewFeed::~PreviewFeed() {
  {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->wake = nullptr;
  }
  shared_->stop.request_stop();
  // The reading stops within its pump interval and then waits kCloseWait at
  // most for its readers; only a listing that hangs keeps it longer, and
  // then it goes on alone.
  reading_->Join(std::chrono::steady_clock::now() + 2 * kCloseWait);
}

PreviewFeed::Taken PreviewFeed::Take() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->woken = false;
  return {std::exchange(shared_->ready, {}), shared_->progress};
}

PreviewFeed::Progress PreviewFeed::progress() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->progress;
}

}  // namespace fenmarrow
