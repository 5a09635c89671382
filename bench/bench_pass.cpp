// Runs one tagging pass over a folder with no window. For benchmarks and for
// checking the pass against other tools; built for Linux and, with mingw-w64,
// for Windows to run under Wine.
//
//   fenmarrow_bench DIR   → "visited N renamed M failed F"
//                           "listings L folders D most-per-folder K pass-ms T"
//
// DIR is UTF-8 (ASCII on Windows, where the arguments come in the ANSI code
// page). Every listing the walk opens is counted through its probe: each
// folder of each set should be listed exactly once.

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "tagging/tagging_pass.h"
#include "text/utf8.h"

int main(int argc, char** argv) {
  using namespace fenmarrow;
  const auto units = argc == 2 ? Utf8ToUtf16(argv[1]) : std::nullopt;
  const auto base = units ? FilePath::FromUtf16(*units) : std::nullopt;
  if (!base) {
    std::fprintf(stderr, "usage: fenmarrow_bench DIR\n");
    return 2;
  }
  std::int32_t visiting = -1;
  std::map<std::pair<std::int32_t, NativeString>, int> listings;
  ScanProbe probe;
  probe.listing_opened = [&](NativeStringView folder) {
    ++listings[{visiting, NativeString(folder)}];
  };
  PassHooks hooks;
  hooks.on_progress = [&](std::int32_t done, std::int32_t) { visiting = done; };
  hooks.probe = &probe;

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
  std::printf("listings %lld folders %zu most-per-folder %d pass-ms %lld\n", total,
              listings.size(), most,
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
  return report.base_unreadable ? 1 : 0;
}
