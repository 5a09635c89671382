// A thread blocked in a synchronous read of an empty pipe, and another that
// tries to end that read from outside: the test of a reader's cancel, which
// the set readers use to leave a share that stopped answering.
#pragma once

#include <functional>
#include <memory>

namespace fenmarrow::test {

// What ends a blocked read from another thread. Made on the reading thread,
// as a thread handle must be.
class Canceller {
 public:
  virtual ~Canceller() = default;
  virtual void Cancel() const = 0;
};

enum class BlockedReadEnd {
  kCancelled,  // the read failed with the platform's "cancelled" error
  kData,       // it went on until the byte came: Cancel did not end it
  kFailed,     // another error, or no pipe could be made
};

// Starts a thread that makes its Canceller and reads one byte from an empty
// pipe. Once that thread is blocked in the read (as far as the platform
// tells: on Linux its state, on Windows not at all), cancels it through the
// Canceller from here, again and again until the read ends or the wait runs
// out (Windows), or a few times (Linux), then writes the byte so that the
// read ends anyway. Tells how the read ended: Windows → kCancelled; Linux,
// which cannot cancel a read → kData.
BlockedReadEnd CancelBlockedPipeRead(const std::function<std::unique_ptr<Canceller>()>& make);

}  // namespace fenmarrow::test
