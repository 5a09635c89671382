#include "tagging/tagging_pass.h"

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "fsquery/thread_group.h"
#include "tagging/read_ahead.h"
#include "text/natural_order.h"

namespace fenmarrow {
namespace {

// The paths the safety rules judge a library by: where the user reached it
// and where the system says it is. One that is no valid text is judged in
// its display form, bytes that are no UTF-8 shown as U+FFFD: a folder below
// /usr stays below /usr whatever its own name holds.
std::vector<std::u16string> PathsForTheRules(const Library& library) {
  std::vector<std::u16string> paths = {library.final_path().ForDisplay()};
  if (library.path().value() != library.final_path().value()) {
    paths.push_back(library.path().ForDisplay());
  }
  return paths;
}

}  // namespace

BaseRefusal RefusalOf(const Library& library, const SystemFolders& facts) {
  const auto is_folder = [](std::u16string_view path) {
    const std::optional<FilePath> folder = FilePath::FromUtf16(path);
    return folder && IsFolder(*folder);
  };
  for (const std::u16string& path : PathsForTheRules(library)) {
    if (const BaseRefusal why = RefusedBase(path, facts, ReadHiddenMark);
        why != BaseRefusal::kNone) {
      return why;
    }
    if (OnCameraCard(path, facts, is_folder)) return BaseRefusal::kCameraCard;
  }
  return BaseRefusal::kNone;
}

PassOpening OpenPass(const Library& library, const SystemFolders& facts) {
  PassOpening opening;
  opening.refusal = RefusalOf(library, facts);
  if (opening.refusal != BaseRefusal::kNone) {
    opening.outcome = PassOpening::Outcome::kBaseRefused;
    return opening;
  }
  // Every subfolder present now, read to the end before anything is
  // renamed: a listing that is still open while names change may return a
  // renamed folder again or pass over one.
  DirEntries entries(library.path());
  if (entries.status() != ReadStatus::kOk) {
    opening.outcome = PassOpening::Outcome::kBaseUnreadable;
    return opening;
  }
  // Listed as file managers list them, whatever order the disk keeps: a
  // Linux file system gives its hash order, which looks shuffled.
  struct Listed {
    std::u16string shown;
    DirEntry entry;
  };
  std::vector<Listed> listed;
  for (const DirEntry& entry : entries) {
    // A file holds its name as well: a set renamed onto it must be refused.
    opening.names.push_back(entry.native_name);
    if (entry.kind == EntryKind::kFile) continue;
    listed.push_back({NameForDisplay(entry.native_name), entry});
  }
  std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
    if (const int order = NaturalCompare(a.shown, b.shown)) return order < 0;
    return a.entry.native_name < b.entry.native_name;  // names shown alike
  });
  const std::vector<std::u16string> bases = PathsForTheRules(library);
  const std::u16string separator(1, static_cast<char16_t>(FilePath::kSeparator));
  for (const Listed& sorted : listed) {
    const DirEntry& entry = sorted.entry;
    ListedFolder folder{entry, FolderRole::kSet};
    // Links to folders and hidden folders are no sets (files were left out
    // above).
    if (entry.kind != EntryKind::kDirectory || entry.hidden) {
      folder.role = FolderRole::kPassedOver;
    } else if (const std::optional<std::u16string> name = NameToUtf16(entry.native_name)) {
      for (const std::u16string& base : bases) {
        if (IsKeptFolder(base + separator + *name, facts)) folder.role = FolderRole::kKept;
      }
      if (folder.role == FolderRole::kKept) {
        opening.kept.push_back({*name, u"", SetVerdict::kSystemFolder});
      }
    }
    if (folder.role == FolderRole::kSet) ++opening.sets;
    opening.folders.push_back(std::move(folder));
  }
  opening.listing_incomplete = entries.status() != ReadStatus::kOk;
  return opening;
}

RenameWait PassRenameWait(const PassHooks& hooks, const NameLimits& limits) {
  RenameWait wait;
  wait.now = hooks.now;
  wait.sleep = hooks.sleep;
  wait.limits = limits;
  wait.full_waits_in_a_row = std::make_shared<std::atomic<int>>(0);
  return wait;
}

NameLimits LibraryNameLimits(const Library& library, std::span<const NativeString> listed) {
  const NameLimits limits = NameLimitsOf(library.path(), listed);
  if (library.final_path().empty() || library.final_path().value() == library.path().value()) {
    return limits;
  }
  return StricterLimits(limits, NameLimitsOf(library.final_path(), listed));
}

std::int32_t CountSets(const Library& library, const SystemFolders& facts) {
  const PassOpening opening = OpenPass(library, facts);
  return opening.outcome == PassOpening::Outcome::kReady ? opening.sets : 0;
}

TaggingPass::TaggingPass(const Library& library, const PassHooks& hooks)
    : library_(library), hooks_(hooks) {
  const SystemFolders facts = hooks.system_folders ? *hooks.system_folders : ReadSystemFolders();
  opening_ = OpenPass(library, facts);
  if (opening_.outcome != PassOpening::Outcome::kReady) return;
  for (const ListedFolder& folder : opening_.folders) {
    if (folder.role == FolderRole::kSet) sets_.push_back(folder.entry);
  }
  // The renames of one batch overlap the reads of the next ones, and the
  // folders of the sets being read are listed side by side: most of a read
  // is waiting, on the kernel, the disk or the share.
  SetReaderOptions reading;
  reading.readers = ReaderCountFor(std::thread::hardware_concurrency(), hooks.readers);
  if (hooks.read_ahead > 0) reading.sets_in_flight = hooks.read_ahead;
  reading.probe = hooks.probe;
  reading.counting = hooks.counting;
  reading.keep_alive = hooks.keep_alive;
  reading.stop = hooks.stop;
  reading.stop_wait = hooks.stop_wait;
  reading_ = std::make_unique<ReadAhead>(library_.path(), sets_, std::move(reading));
  // The reading goes on while the pass learns the volume's rules for names,
  // which on a share is a few round trips.
  reading_->Start();
}

TaggingPass::~TaggingPass() = default;

void TaggingPass::ReadGently() {
  if (reading_) reading_->ReadGently();
}

std::optional<SetPlan> TaggingPass::NextSet() {
  if (!reading_ || Stopped() || handed_out_ >= sets_.size()) return std::nullopt;
  // While the set is still being read, this thread keeps the window alive;
  // a close reaches the readers through the stop request itself.
  const std::function<bool()> keep_waiting = [this] {
    if (hooks_.keep_alive) hooks_.keep_alive();
    return !Stopped();
  };
  std::optional<SetPlan> plan = reading_->Next(keep_waiting, kPumpInterval);
  if (!plan || Stopped()) return std::nullopt;
  ++handed_out_;
  return plan;
}

}  // namespace fenmarrow
