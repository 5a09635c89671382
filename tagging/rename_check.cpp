#include "tagging/rename_check.h"

#include "fsquery/path_key.h"

namespace fenmarrow {

CheckingRenamer::CheckingRenamer(const FilePath& base, const NameLimits& limits)
    : base_(base), limits_(limits) {}

RenameResult CheckingRenamer::Check(const RenameOrder& order) {
  // The names clash as the volume compares them.
  const auto key = [this](NativeStringView name) { return VolumeNameKey(name, limits_); };
  const NativeString to = key(order.to);
  std::optional<RenameResult> refused =
      RefusedBeforeTrying(base_, order.from, order.to, limits_, order.origin);
  // As the pass goes in list order, an earlier rename may have freed the
  // name or taken it.
  if (refused == RenameResult::kTargetExists && freed_.count(to) != 0) refused.reset();
  if (!refused && taken_.count(to) != 0) refused = RenameResult::kTargetExists;
  if (refused) return *refused;
  const NativeString from = key(order.from);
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
