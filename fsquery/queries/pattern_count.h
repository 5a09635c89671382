// Counting the files of one folder that match a list of wildcard patterns.
// Part of the program's documented query functions, kept and tested; the
// pass reads each set with ScanSet (fsquery/scan_set.h) instead.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "fsquery/queries/dir_search.h"
#include "text/byte_buffer.h"

namespace fenmarrow {

// The names found by one count, in the order found, piece after piece.
using NameList = std::vector<FoundEntry>;

// Splits a pattern list at "|" bytes, passing over the second byte of a
// double-byte character. "*.a|*.b" → {"*.a","*.b"}; "*.a|" → {"*.a"};
// "*.a||*.b" → {"*.a","","*.b"}; "|x" → {"","x"}; "" → {}.
std::vector<GbkText> SplitPatternList(const GbkText& pattern_list);

// The number of files (not folders) in `folder` alone that match the list,
// piece by piece: a file matching two pieces, or a piece listed twice, counts
// twice. `names` is emptied, then gets every name found. `after_each_file`,
// when given (the window's pump), runs after every file found. The folder may
// end with the separator or not; a missing or unreadable folder counts 0.
// ("/sets/A", "*.jpg|*.png", names) → 3.
std::int32_t CountMatchingFiles(const GbkText& folder, const GbkText& pattern_list, NameList& names,
                                const std::function<void()>& after_each_file = {});

}  // namespace fenmarrow
