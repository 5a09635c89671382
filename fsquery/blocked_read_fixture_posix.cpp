#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "fsquery/blocked_read_fixture.h"
#include "fsquery/reader_thread.h"

namespace fenmarrow::test {

BlockedReadEnd CancelBlockedPipeRead(std::chrono::milliseconds patience) {
  int ends[2];
  if (pipe(ends) != 0) return BlockedReadEnd::kFailed;
  std::atomic<const BlockedIo*> io{nullptr};
  std::atomic<bool> ended{false};
  std::atomic<bool> let_go{false};
  ssize_t got = -1;
  int error = 0;
  std::thread reader([&] {
    const BlockedIo mine;
    io = &mine;
    char byte;
    got = read(ends[0], &byte, 1);
    error = got < 0 ? errno : 0;
    ended = true;
    while (!let_go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (io.load() == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto give_up = std::chrono::steady_clock::now() + patience;
  while (!ended && std::chrono::steady_clock::now() < give_up) {
    io.load()->Cancel();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ended && write(ends[1], "x", 1) != 1) error = errno;
  while (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  let_go = true;
  reader.join();
  close(ends[0]);
  close(ends[1]);
  if (got == 1) return BlockedReadEnd::kData;
  return error == EINTR ? BlockedReadEnd::kCancelled : BlockedReadEnd::kFailed;
}

}  // namespace fenmarrow::test
