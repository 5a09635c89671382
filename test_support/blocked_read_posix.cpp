#include <errno.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "test_support/blocked_read.h"
#include "test_support/wait.h"

namespace fenmarrow::test {
namespace {

// The scheduler's state of a thread of this process: 'S' while it sleeps in
// the kernel, as in a read of an empty pipe; 'R' while it runs.
char StateOf(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string line;
  std::getline(stat, line);
  // "tid (comm) S ...": the comm may hold spaces and parentheses.
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

}  // namespace

BlockedReadEnd CancelBlockedPipeRead(const std::function<std::unique_ptr<Canceller>()>& make) {
  int ends[2];
  if (pipe(ends) != 0) return BlockedReadEnd::kFailed;
  std::mutex mutex;
  std::condition_variable handed;
  std::unique_ptr<Canceller> canceller;
  pid_t thread = 0;
  std::atomic<bool> ended{false};
  ssize_t got = -1;
  int error = 0;
  std::thread reader([&] {
    std::unique_ptr<Canceller> mine = make();
    {
      const std::lock_guard<std::mutex> lock(mutex);
      canceller = std::move(mine);
      thread = static_cast<pid_t>(syscall(SYS_gettid));
    }
    handed.notify_all();
    char byte;
    got = read(ends[0], &byte, 1);
    error = got < 0 ? errno : 0;
    ended = true;
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    handed.wait(lock, [&] { return canceller != nullptr; });
  }
  // Asleep after handing its canceller over, the reader is in the read. A
  // cancel that sent it a signal would wake it at once, before Cancel
  // returned, and the read would end with EINTR before the byte comes.
  for (int round = 0; round < 3; ++round) {
    if (!WaitFor([&] { return ended.load() || StateOf(thread) == 'S'; }) || ended) break;
    canceller->Cancel();
  }
  WaitFor([&] { return ended.load() || StateOf(thread) == 'S'; });
  if (!ended && write(ends[1], "x", 1) != 1) error = errno;
  reader.join();
  close(ends[0]);
  close(ends[1]);
  if (got == 1) return BlockedReadEnd::kData;
  return error == EINTR ? BlockedReadEnd::kCancelled : BlockedReadEnd::kFailed;
}

}  // namespace fenmarrow::test
