#include "tagging/read_ahead.h"

#include <utility>

namespace fenmarrow {
namespace {

// The sets that are read: every one not left alone unread (PlanWithoutScan),
// the same rule Next follows, so that each scan meets its own set.
std::vector<NativeString> ScannedNames(const std::vector<DirEntry>& sets) {
  std::vector<NativeString> names;
  names.reserve(sets.size());
  for (const DirEntry& entry : sets) {
    if (!PlanWithoutScan(entry)) names.push_back(entry.native_name);
  }
  return names;
}

}  // namespace

ReadAhead::ReadAhead(const FilePath& base, const std::vector<DirEntry>& sets,
                     SetReaderOptions options)
    : base_(base), sets_(sets), reader_(base, ScannedNames(sets), std::move(options)) {}

std::optional<SetPlan> ReadAhead::Next(const std::function<bool()>& keep_waiting,
                                       std::chrono::steady_clock::duration interval) {
  if (next_ >= sets_.size()) return std::nullopt;
  const DirEntry& entry = sets_[next_];
  if (std::optional<SetPlan> plan = PlanWithoutScan(entry)) {
    ++next_;
    return plan;
  }
  std::optional<SetScan> scan = reader_.Next(keep_waiting, interval);
  if (!scan) return std::nullopt;
  ++next_;
  return PlanFromScan(base_, entry, *std::move(scan));
}

}  // namespace fenmarrow
