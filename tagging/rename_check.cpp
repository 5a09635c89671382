#include "tagging/rename_check.h"

#include "fsquery/path_key.h"

namespace fenmarrow {

CheckingRenamer::CheckingRenamer(const NameLimits& limits, std::span<const NativeString> listed)
    : limits_(limits), listed_(listed.begin(), listed.end()) {
  for (const NativeString& name : listed) listed_keys_.insert(VolumeNameKey(name, limits_));
}

RenameResult CheckingRenamer::Check(const RenameOrder& order) {
  if (const std::optional<RenameResult> refused = NameRefused(order.to, limits_, order.origin)) {
    return *refused;
  }
  // The names clash as the volume compares them.
  const auto key = [this](NativeStringView name) { return VolumeNameKey(name, limits_); };
  const NativeString to = key(order.to);
  const NativeString from = key(order.from);
  // What the listing holds under the new name; the set itself, when the
  // name differs in letter case alone, unless that spelling was listed too.
  bool taken = listed_keys_.count(to) != 0 &&
               (to != from || (order.to != order.from && listed_.count(order.to) != 0));
  // As the pass goes in list order, an earlier rename may have freed the
  // name or taken it.
  if (taken && freed_.count(to) != 0) taken = false;
  if (taken_.count(to) != 0) taken = true;
  if (taken) return RenameResult::kTargetExists;
  taken_.erase(from);
  freed_.insert(from);
  freed_.erase(to);
  taken_.insert(to);
  return RenameResult::kRenamed;
}

std::vector<std::optional<RenameResult>> CheckingRenamer::Run(
    std::span<const RenameOrder> orders, const std::stop_token&, const std::function<void()>&,
    const Finished& finished, std::optional<std::chrono::milliseconds>) {
  // Nothing waits on the disk here, so there is nothing to pump or stop:
  // the batch is decided at once.
  std::vector<std::optional<RenameResult>> results;
  results.reserve(orders.size());
  for (std::size_t i = 0; i < orders.size(); ++i) {
    const RenameResult result = Check(orders[i]);
    results.push_back(result);
    if (finished) finished(i, result);
  }
  return results;
}

}  // namespace fenmarrow
