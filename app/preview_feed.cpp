#include "app/preview_feed.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "app/preview_feed_seam.h"
#include "app/preview_rules.h"
#include "app/reasons.h"
#include "app/window_actions.h"
#include "app/window_texts.h"
#include "fsquery/dir_entries.h"
#include "fsquery/folder_link.h"
#include "tagging/system_folders.h"
#include "tagging/tagging_pass.h"

namespace fenmarrow {

struct PreviewFeed::Shared {
  explicit Shared(BaseFolderState folder) : library(std::move(folder)) {}

  const BaseFolderState library;
  std::optional<ScanProbe> probe;  // the test seam's, as it was when the feed began
  std::atomic<bool> stop{false};

  mutable std::mutex mutex;
  std::condition_variable ended_changed;
  std::function<void()> wake;  // cleared by the feed's destructor
  bool woken = false;          // wake called, rows not taken since
  std::vector<PreviewRow> ready;
  Progress progress;
  bool ended = false;  // the reading thread is done with everything but `this`
};

namespace {

std::mutex g_probe_mutex;
std::optional<ScanProbe> g_probe;

using Shared = PreviewFeed::Shared;

// One reading of the library on the feed's thread: the library listed once
// for the folders the pass passes over, then the pass itself renaming
// nothing, its sets' rows slotted into list order as they come.
class LibraryReading {
 public:
  explicit LibraryReading(Shared& shared) : shared_(shared) {}

  void Run() {
    const std::u16string problem = Read();
    std::lock_guard<std::mutex> lock(shared_.mutex);
    shared_.progress.problem = problem;
    shared_.progress.finished = !shared_.stop;
    Wake();
  }

 private:
  struct Slot {
    DirEntry entry;
    FolderKind kind = FolderKind::kSet;
    std::optional<PreviewRow> row;  // once known
  };

  // Reads the library; why nothing could be read, or u"".
  std::u16string Read() {
    const BaseFolderState& library = shared_.library;
    if (library.status != BaseFolderState::Status::kEntered) return BaseFolderProblemText(library);
    const SystemFolders facts = ReadSystemFolders();
    // As the pass judges it: a folder below /usr stays below /usr whatever
    // its own name holds.
    const std::u16string base_path =
        ComparablePath(library.folder)
            .value_or(MakeAbsolute(library.folder).value_or(library.folder).ForDisplay());
    const BaseRefusal refusal = RefusedBase(base_path, facts, ReadHiddenMark);
    if (refusal != BaseRefusal::kNone) return std::u16string(RefusalReason(refusal).chinese);

    std::vector<DirEntry> listing;
    DirEntries entries(library.folder);
    for (const DirEntry& entry : entries) listing.push_back(entry);
    if (listing.empty() && entries.status() != ReadStatus::kOk) return UnreadableText();

    rules_.emplace(library.folder, listing, facts, IsLinkToFolder);
    for (const DirEntry& entry : listing) {
      const std::optional<FolderKind> kind = rules_->KindOf(entry);
      if (!kind) continue;
      Slot slot{entry, *kind, std::nullopt};
      if (*kind == FolderKind::kSet) {
        sets_.emplace(entry.native_name, slots_.size());
      } else {
        slot.row = PreviewRules::RowPassedOver(entry, *kind);
      }
      slots_.push_back(std::move(slot));
    }
    {
      std::lock_guard<std::mutex> lock(shared_.mutex);
      shared_.progress.total = static_cast<std::int32_t>(slots_.size());
    }
    Deliver();
    return RunPass(facts);
  }

  // The pass over the sets, renaming nothing; why it read nothing, or u"".
  std::u16string RunPass(const SystemFolders& facts) {
    PassHooks hooks;
    Shared& shared = shared_;
    hooks.stop_requested = [&shared] { return shared.stop.load(); };
    hooks.before_rename = [](const SetPlan&) { return RenameGate::kSkip; };
    hooks.on_set_done = [this](const SetPlan& plan, SetVerdict verdict) {
      Place(rules_->RowOfSet(plan, verdict), plan.old_name);
      Deliver();
    };
    hooks.system_folders = &facts;
    hooks.probe = shared_.probe ? &*shared_.probe : nullptr;
    // A reader blocked on a share that stopped answering is left behind as
    // a closing window leaves the pass's.
    hooks.stop_wait = kCloseWait;
    const PassReport report = RunTaggingPass(shared_.library.folder, hooks);
    if (report.ending == PassEnding::kStopped || shared_.stop) return u"";
    if (report.ending == PassEnding::kBaseUnreadable) return UnreadableText();
    if (report.ending == PassEnding::kBaseRefused) {
      return std::u16string(RefusalReason(report.refusal).chinese);
    }
    DeliverTheRest();
    return u"";
  }

  static std::u16string UnreadableText() { return u"无法读取这个文件夹。"; }

  // A set's row into its slot; one the first listing did not have (made
  // since) goes after the others.
  void Place(PreviewRow row, const NativeString& name) {
    const auto slot = sets_.find(name);
    if (slot == sets_.end() || slots_[slot->second].row) {
      strays_.push_back(std::move(row));
      return;
    }
    slots_[slot->second].row = std::move(row);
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

  // Once the pass is over: sets gone since the first listing have no row;
  // sets made since come last.
  void DeliverTheRest() {
    std::vector<PreviewRow> rows;
    for (; next_ < slots_.size(); ++next_) {
      if (slots_[next_].row) rows.push_back(*std::move(slots_[next_].row));
    }
    for (PreviewRow& row : strays_) rows.push_back(std::move(row));
    strays_.clear();
    std::lock_guard<std::mutex> lock(shared_.mutex);
    shared_.progress.total = shared_.progress.read + static_cast<std::int32_t>(rows.size());
    HandLocked(std::move(rows));
  }

  void Hand(std::vector<PreviewRow> rows) {
    if (rows.empty()) return;
    std::lock_guard<std::mutex> lock(shared_.mutex);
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
  std::optional<PreviewRules> rules_;
  std::vector<Slot> slots_;                   // the subfolders listed, in list order
  std::map<NativeString, std::size_t> sets_;  // a set's name → its slot
  std::size_t next_ = 0;                      // the first slot not handed over
  std::vector<PreviewRow> strays_;
};

void ReadLibrary(const std::shared_ptr<Shared>& shared) {
  LibraryReading(*shared).Run();
  std::lock_guard<std::mutex> lock(shared->mutex);
  shared->ended = true;
  shared->ended_changed.notify_all();
}

}  // namespace

void SetPreviewProbe(std::optional<ScanProbe> probe) {
  std::lock_guard<std::mutex> lock(g_probe_mutex);
  g_probe = std::move(probe);
}

PreviewFeed::PreviewFeed(const BaseFolderState& library, std::function<void()> wake)
    : shared_(std::make_shared<Shared>(library)) {
  shared_->wake = std::move(wake);
  {
    std::lock_guard<std::mutex> lock(g_probe_mutex);
    shared_->probe = g_probe;
  }
  // The thread owns the shared state with the feed: it may outlive the feed
  // when a listing hangs.
  std::thread([shared = shared_] { ReadLibrary(shared); }).detach();
}

PreviewFeed::~PreviewFeed() {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->wake = nullptr;
  shared_->stop = true;
  // The pass stops within its pump interval and then waits kCloseWait at
  // most for its readers; only a listing that hangs keeps it longer, and
  // then it goes on alone.
  shared_->ended_changed.wait_for(lock, kCloseWait, [this] { return shared_->ended; });
}

std::vector<PreviewRow> PreviewFeed::TakeRows() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->woken = false;
  return std::exchange(shared_->ready, {});
}

PreviewFeed::Progress PreviewFeed::progress() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->progress;
}

}  // namespace fenmarrow
