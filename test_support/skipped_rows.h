// A row of a case table that this platform cannot try. The test goes on
// with the rows after it; the row is printed at once and listed again when
// the binary ends, with the skipped cases, and the binary then counts as
// skipped rather than passed. Call it before the row tries its property:
//   if (!made) {
//     SkipRow(c.label, "no links here: " + std::string(made.message()));
//     continue;
//   }
#pragma once

#include <string>
#include <vector>

namespace fenmarrow::test {

void SkipRow(const std::string& row, const std::string& why);

// The rows skipped so far, one line each: "Suite.Test [row]: why".
const std::vector<std::string>& SkippedRows();

}  // namespace fenmarrow::test
