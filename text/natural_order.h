// The order in which file managers list names, for lists people read:
// numbers by their value ("Set 2" before "Set 10"), letter case ignored.
#pragma once

#include <string_view>

namespace fenmarrow {

// -1, 0 or 1 as `a` sorts before, with, or after `b`. A run of digits
// (ASCII or full-width) compares by its value; other units compare in upper
// case (SimpleUpperCase), so "apple" comes before "Banana". Names equal in
// this order fall back to their units, so that only equal texts compare 0.
// (u"Set 2", u"Set 10") → -1; (u"img007", u"IMG7") → 1 (equal values and
// letters: "I" sorts before "i"); (u"B", u"a") → 1; (u"第２集", u"第10集") → -1.
int NaturalCompare(std::u16string_view a, std::u16string_view b);

inline bool NaturalLess(std::u16string_view a, std::u16string_view b) {
  return NaturalCompare(a, b) < 0;
}

}  // namespace fenmarrow
