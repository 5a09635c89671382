#include "text/case_fold.h"

namespace fenmarrow {

std::u16string UpperCaseForNames(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& unit : upper) unit = SimpleUpperCase(unit);
  return upper;
}

}  // namespace fenmarrow
