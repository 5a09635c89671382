// For tests only: a way to make the writes to the user's state files fail,
// as on a full disk, at the moment a test chooses.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace fenmarrow {

// While set, `fault` is asked before each write to a state file (an append
// or a replacement) with the bytes to be written, and answers how many of
// them reach the file before the write fails; kNoStateFault lets the write
// through. An empty function turns the seam off, as it is by default.
inline constexpr std::size_t kNoStateFault = static_cast<std::size_t>(-1);
void SetStateWriteFault(std::function<std::size_t(std::string_view bytes)> fault);

// What the platform's writes ask: kNoStateFault, or how many bytes to write
// before failing.
std::size_t StateWriteAllowance(std::string_view bytes);

}  // namespace fenmarrow
