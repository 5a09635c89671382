#include "text/case_fold.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace fenmarrow {
namespace {

// Every `stride`-th unit from `first` to `last` maps to itself plus `delta`.
struct UpperRun {
  char16_t first;
  char16_t last;
  std::uint8_t stride;
  std::int32_t delta;
};

constexpr UpperRun kUpperRuns[] = {
#include "text/simple_upper_table.inc"
};

}  // namespace

char16_t SimpleUpperCase(char16_t unit) {
  // The runs are sorted and do not overlap: the last one that starts at or
  // before the unit is the only one that may hold it.
  const auto after =
      std::upper_bound(std::begin(kUpperRuns), std::end(kUpperRuns), unit,
                       [](char16_t u, const UpperRun& run) { return u < run.first; });
  if (after == std::begin(kUpperRuns)) return unit;
  const UpperRun& run = *std::prev(after);
  if (unit > run.last || (unit - run.first) % run.stride != 0) return unit;
  return static_cast<char16_t>(unit + run.delta);
}

}  // namespace fenmarrow
