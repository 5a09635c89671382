#include "text/natural_order.h"

#include <cstddef>

#include "text/case_fold.h"

namespace fenmarrow {
namespace {

// The value of a decimal digit, ASCII or full-width; -1 for any other unit.
int DigitValue(char16_t unit) {
  if (unit >= u'0' && unit <= u'9') return unit - u'0';
  if (unit >= u'\xFF10' && unit <= u'\xFF19') return unit - u'\xFF10';
  return -1;
}

// The end of the run of digits starting at `at`.
std::size_t DigitRunEnd(std::u16string_view text, std::size_t at) {
  while (at < text.size() && DigitValue(text[at]) >= 0) ++at;
  return at;
}

// Compares two runs of digits by their values, however long they are:
// leading zeros are passed over, then the longer run is the greater number,
// then the first digit that differs decides.
int CompareNumbers(std::u16string_view a, std::u16string_view b) {
  const auto significant = [](std::u16string_view run) {
    std::size_t zeros = 0;
    while (zeros + 1 < run.size() && DigitValue(run[zeros]) == 0) ++zeros;
    return run.substr(zeros);
  };
  a = significant(a);
  b = significant(b);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int da = DigitValue(a[i]), db = DigitValue(b[i]);
    if (da != db) return da < db ? -1 : 1;
  }
  return 0;
}

}  // namespace

int NaturalCompare(std::u16string_view a, std::u16string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (DigitValue(a[i]) >= 0 && DigitValue(b[j]) >= 0) {
      const std::size_t end_a = DigitRunEnd(a, i), end_b = DigitRunEnd(b, j);
      if (const int order = CompareNumbers(a.substr(i, end_a - i), b.substr(j, end_b - j))) {
        return order;
      }
      i = end_a;
      j = end_b;
      continue;
    }
    const char16_t ua = SimpleUpperCase(a[i]), ub = SimpleUpperCase(b[j]);
    if (ua != ub) return ua < ub ? -1 : 1;
    ++i;
    ++j;
  }
  const bool a_left = i < a.size(), b_left = j < b.size();
  if (a_left != b_left) return a_left ? 1 : -1;
  // Equal to the eye ("a" and "A", "07" and "7"): the units decide, so that
  // the order never depends on the order the disk gave.
  const int units = a.compare(b);
  return units < 0 ? -1 : (units > 0 ? 1 : 0);
}

}  // namespace fenmarrow
