// Runs one tagging pass over a folder with no window. For benchmarks and for
// checking the pass against other tools; built for Linux and, with mingw-w64,
// for Windows to run under Wine.
//
//   fenmarrow_bench DIR [K [R]]  → "visited N renamed M failed F"
//                                  "listings L folders D most-per-folder K pass-ms T"
//
// DIR is UTF-8 (ASCII on Windows, where the arguments come in the ANSI code
// page). K, when given and above 0, is how many sets are read at once
// (default: the reader's); R, how many threads list folders (default: a few
// per core, more while listings are slow). Every listing the walk opens is counted through its
// probe: each folder of each set should be listed exactly once.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "tagging/tagging_pass.h"
#include "text/utf8.h"

int main(int argc, char** argv) {
  using namespace fenmarrow;
  const auto units = argc >= 2 && argc <= 4 ? Utf8ToUtf16(argv[1]) : std::nullopt;
  const auto base = units ? FilePath::FromUtf16(*units) : std::nullopt;
  const int read_ahead = argc >= 3 ? std::atoi(argv[2]) : 0;
  const int readers = argc >= 4 ? std::atoi(argv[3]) : 0;
  if (!base || read_ahead < 0 || readers < 0) {
    std::fprintf(stderr, "usage: fenmarrow_bench DIR [READ_AHEAD [READERS]]\n");
    return 2;
  }
  // Folders named from DIR ("set", "set/sub"); sets are read several at once.
  std::mutex mutex;
  std::map<NativeString, int> listings;
  ScanProbe probe;
  probe.listing_opened = [&](NativeStringView folder) {
    const std::lock_guard<std::mutex> lock(mutex);
    ++listings[NativeString(folder)];
  };
  PassHooks hooks;
  hooks.probe = &probe;
  hooks.read_ahead = read_ahead;
  hooks.readers = readers;

  const auto start = std::chrono::steady_clock::now();
  const PassReport report = RunTaggingPass(*base, hooks);
  const auto elapsed = std::chrono::steady_clock::now() - start;

  long long total = 0;
  int most = 0;
  for (const auto& [folder, times] : listings) {
    total += times;
    most = std::max(most, times);
  }
  std::printf("visited %d renamed %d failed %zu\n", report.visited, report.renamed,
              report.failures.size());
  std::printf("listings %lld folders %zu most-per-folder %d pass-ms %lld\n", total, listings.size(),
              most,
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
  return report.base_unreadable ? 1 : 0;
}
