// Runs one tagging pass over a folder with no window. For benchmarks and for
// checking the pass against other tools; built for Linux and, with mingw-w64,
// for Windows to run under Wine.
//
//   fenmarrow_bench DIR [K [R [JOURNAL]]]  → "visited N renamed M failed F"
//                                  "listings L folders D most-per-folder K pass-ms T"
//                                  "renames-at-once A"
//                                  "flushes F" (with JOURNAL)
//
// DIR is UTF-8 (ASCII on Windows, where the arguments come in the ANSI code
// page). K, when given and above 0, is how many sets are read at once
// (default: the reader's); R, how many threads list folders (default: a few
// per core, more while listings are slow). With JOURNAL the pass is the one
// users run, every rename recorded in that journal file first, and the times
// it waited for the disk are counted. Every listing the walk opens is counted
// through its probe: each folder of each set should be listed exactly once.
//
// BENCH_RENAMES_AT_ONCE=A in the environment (Wine hands it on to the
// Windows build) fixes how many renames run side by side; unset or 0, the
// pass picks as the program does. bench/rename_cap.sh chooses the program's
// cap with it: BENCH_RENAMES_AT_ONCE=8 fenmarrow_bench lib → "... renames-at-once 8".

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "journal/rename_journal.h"
#include "pass/journaled_pass.h"
#include "text/utf8.h"

namespace {

// The count in BENCH_RENAMES_AT_ONCE: 0 when unset, nullopt when it is no
// count (a typo must not pass for the program's own choice).
std::optional<int> RenamesAtOnceFromEnvironment() {
  const char* text = std::getenv("BENCH_RENAMES_AT_ONCE");
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < 0 || value > 1024) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace fenmarrow;
  const auto units = argc >= 2 && argc <= 5 ? Utf8ToUtf16(argv[1]) : std::nullopt;
  const auto base = units ? FilePath::FromUtf16(*units) : std::nullopt;
  const int read_ahead = argc >= 3 ? std::atoi(argv[2]) : 0;
  const int readers = argc >= 4 ? std::atoi(argv[3]) : 0;
  const auto journal_units = argc == 5 ? Utf8ToUtf16(argv[4]) : std::nullopt;
  const auto journal_file = journal_units ? FilePath::FromUtf16(*journal_units) : std::nullopt;
  const std::optional<int> renames_at_once = RenamesAtOnceFromEnvironment();
  if (!base || read_ahead < 0 || readers < 0 || (argc == 5 && !journal_file) || !renames_at_once) {
    std::fprintf(stderr,
                 "usage: [BENCH_RENAMES_AT_ONCE=N] fenmarrow_bench DIR [READ_AHEAD [READERS "
                 "[JOURNAL]]]\n");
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
  hooks.renames_at_once = *renames_at_once;

  RenameJournal journal(journal_file.value_or(FilePath()));
  const auto start = std::chrono::steady_clock::now();
  const std::optional<Library> library = Library::Open(*base);
  if (!library) {
    std::fprintf(stderr, "fenmarrow_bench: no such folder\n");
    return 2;
  }
  const PassReport report = journal_file
                                ? RunJournaledPass(*library, hooks, journal, JournalTimeNow())
                                : RunTaggingPass(*library, hooks);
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
  std::printf("renames-at-once %d\n", *renames_at_once);
  if (journal_file) {
    std::printf("flushes %lld\n", static_cast<long long>(journal.flushes()));
  }
  return report.ending == PassEnding::kRanToEnd ? 0 : 1;
}
