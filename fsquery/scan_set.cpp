#include "fsquery/scan_set.h"

#include <cstdint>
#include <future>
#include <limits>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "fsquery/folder_walk.h"

namespace fenmarrow {
namespace {

// The unit as a lower-case ASCII byte; '\0' for anything beyond ASCII, so
// that a UTF-16 unit such as U+0170 never passes for 'p'.
char LowerAscii(NativeChar unit) {
  const auto value =
      static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<NativeChar>>(unit));
  if (value >= 0x80) return '\0';
  return (value >= 'A' && value <= 'Z') ? static_cast<char>(value - 'A' + 'a')
                                        : static_cast<char>(value);
}

// One set, folder after folder, each listed once, depth first in listing
// order.
class Walker {
 public:
  Walker(const ScanOptions& options, SetScan& scan)
      : options_(options), scan_(scan), last_call_(std::chrono::steady_clock::now()) {
    keep_going_ = [this] { return KeepGoing(); };
  }

  bool stopped() const { return stopped_; }

  // Reads one folder and everything below it.
  void Folder(FolderReader& reader, int depth, FolderRole role) {
    FolderVisit visit;
    visit.role = role;
    visit.relative = relative_;
    visit.probe_name = relative_;
    visit.probe = options_.probe;
    visit.keep_going = &keep_going_;
    visit.split_big_runs = true;
    FolderTally tally;
    TellOpened(visit);
    const std::vector<NativeString> folders = ReadFolder(reader, visit, tally);
    AddTally(scan_, tally, relative_);
    if (tally.stopped) stopped_ = true;
    if (stopped_) return;
    for (const NativeString& name : folders) {
      if (depth >= options_.max_depth) {
        NoteProblem(scan_, ScanProblem::kTooDeep, relative_);
        break;
      }
      const std::size_t keep = relative_.size();
      if (!relative_.empty()) relative_.push_back(FilePath::kSeparator);
      relative_ += name;
      FolderReader child(reader, name);
      if (child.status() == ReadStatus::kOk) {
        Folder(child, depth + 1, ChildRole(role, name));
      } else {
        NoteProblem(scan_, ChildOpenProblem(child.status()), relative_);
      }
      relative_.resize(keep);
      if (stopped_) return;
    }
  }

 private:
  // Asks keep_going once the interval has passed since it last ran.
  bool KeepGoing() {
    if (stopped_) return false;
    if (!options_.keep_going) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_call_ < options_.keep_going_interval) return true;
    last_call_ = now;
    if (!options_.keep_going()) stopped_ = true;
    return !stopped_;
  }

  const ScanOptions& options_;
  SetScan& scan_;
  std::chrono::steady_clock::time_point last_call_;
  std::function<bool()> keep_going_;
  bool stopped_ = false;
  NativeString relative_;
};

}  // namespace

bool HasExtension(NativeStringView name, std::span<const std::string_view> extensions) {
  const std::size_t dot = name.rfind(NativeChar('.'));
  if (dot == NativeStringView::npos) return false;
  const NativeStringView tail = name.substr(dot + 1);
  for (const std::string_view extension : extensions) {
    if (tail.size() != extension.size()) continue;
    std::size_t i = 0;
    while (i < tail.size() && LowerAscii(tail[i]) == extension[i]) ++i;
    if (i == tail.size()) return true;
  }
  return false;
}

SetScan ScanSet(const FilePath& set, const ScanOptions& options) {
  SetScan scan;
  FolderReader reader(set);
  scan.why = SetOpenProblem(reader.status());
  if (scan.why != ScanProblem::kNone) return scan;
  Walker walker(options, scan);
  walker.Folder(reader, 0, FolderRole::kSet);
  if (walker.stopped()) scan.why = ScanProblem::kStopped;
  return scan;
}

}  // namespace fenmarrow
