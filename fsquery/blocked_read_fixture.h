// A thread blocked in a synchronous read, for the tests of BlockedIo::Cancel.
// Used by set_reader_test.cpp only.
#pragma once

#include <chrono>

namespace fenmarrow::test {

enum class BlockedReadEnd {
  kCancelled,  // the read failed with the platform's "cancelled" error
  kData,       // it went on until the byte came: Cancel did not end it
  kFailed,     // another error, or no pipe could be made
};

// Starts a thread that takes its BlockedIo and reads one byte from an empty
// pipe, cancels that read through the BlockedIo from here, again and again
// (the read may not have begun) for up to `patience`, then writes the byte so
// that the read ends anyway. Tells how the read ended. Windows → kCancelled;
// Linux, which cannot cancel it → kData.
BlockedReadEnd CancelBlockedPipeRead(std::chrono::milliseconds patience);

}  // namespace fenmarrow::test
