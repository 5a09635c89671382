#include "test_support/known_difference.h"

namespace fenmarrow::test {

bool RunningUnderWine() { return false; }

}  // namespace fenmarrow::test
