#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "test_support/blocked_read.h"
#include "test_support/wait.h"

namespace fenmarrow::test {

BlockedReadEnd CancelBlockedPipeRead(const std::function<std::unique_ptr<Canceller>()>& make) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, nullptr, 0)) return BlockedReadEnd::kFailed;
  std::mutex mutex;
  std::condition_variable handed;
  std::unique_ptr<Canceller> canceller;
  std::atomic<bool> ended{false};
  BOOL read = FALSE;
  DWORD error = 0;
  std::thread reader([&] {
    std::unique_ptr<Canceller> mine = make();
    {
      const std::lock_guard<std::mutex> lock(mutex);
      canceller = std::move(mine);
    }
    handed.notify_all();
    char byte;
    DWORD got = 0;
    read = ReadFile(read_end, &byte, 1, &got, nullptr);
    error = read ? 0 : GetLastError();
    ended = true;
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    handed.wait(lock, [&] { return canceller != nullptr; });
  }
  // Windows does not tell whether the reader is in ReadFile yet, and a
  // cancel that comes before the call touches nothing: cancel until the
  // read ends, which a working cancel does at once.
  WaitFor([&] {
    if (!ended) canceller->Cancel();
    return ended.load();
  });
  DWORD written = 0;
  if (!ended) WriteFile(write_end, "x", 1, &written, nullptr);
  reader.join();
  CloseHandle(read_end);
  CloseHandle(write_end);
  if (read) return BlockedReadEnd::kData;
  return error == ERROR_OPERATION_ABORTED ? BlockedReadEnd::kCancelled : BlockedReadEnd::kFailed;
}

}  // namespace fenmarrow::test
