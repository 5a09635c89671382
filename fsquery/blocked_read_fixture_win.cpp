#include <windows.h>

#include <atomic>
#include <thread>

#include "fsquery/blocked_read_fixture.h"
#include "fsquery/reader_thread.h"

namespace fenmarrow::test {

BlockedReadEnd CancelBlockedPipeRead(std::chrono::milliseconds patience) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, nullptr, 0)) return BlockedReadEnd::kFailed;
  std::atomic<const BlockedIo*> io{nullptr};
  std::atomic<bool> ended{false};
  std::atomic<bool> let_go{false};
  BOOL read = FALSE;
  DWORD error = 0;
  std::thread reader([&] {
    const BlockedIo mine;
    io = &mine;
    char byte;
    DWORD got = 0;
    read = ReadFile(read_end, &byte, 1, &got, nullptr);
    error = read ? 0 : GetLastError();
    ended = true;
    while (!let_go) Sleep(1);  // `mine` stays while the other thread may use it
  });
  while (io.load() == nullptr) Sleep(1);
  const auto give_up = std::chrono::steady_clock::now() + patience;
  while (!ended && std::chrono::steady_clock::now() < give_up) {
    io.load()->Cancel();
    Sleep(10);
  }
  DWORD written = 0;
  if (!ended) WriteFile(write_end, "x", 1, &written, nullptr);
  while (!ended) Sleep(1);
  let_go = true;
  reader.join();
  CloseHandle(read_end);
  CloseHandle(write_end);
  if (read) return BlockedReadEnd::kData;
  return error == ERROR_OPERATION_ABORTED ? BlockedReadEnd::kCancelled : BlockedReadEnd::kFailed;
}

}  // namespace fenmarrow::test
