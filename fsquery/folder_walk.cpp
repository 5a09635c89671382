#include "fsquery/folder_walk.h"

#include <algorithm>
#include <limits>
#include <span>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

#include "fsquery/thread_group.h"

namespace fenmarrow {
namespace {

void AddSize(std::int64_t& total, std::int64_t size) {
  total = size > std::numeric_limits<std::int64_t>::max() - total
              ? std::numeric_limits<std::int64_t>::max()
              : total + size;
}

void AddCount(std::int32_t& total, std::int32_t count) {
  total = count > std::numeric_limits<std::int32_t>::max() - total
              ? std::numeric_limits<std::int32_t>::max()
              : total + count;
}

// Below this many files a second thread costs more than it saves.
constexpr std::size_t kFilesWorthASecondThread = 256;
// Files measured between two looks at keep_going.
constexpr std::size_t kMeasureChunk = 2048;

// Measures a run of files; with `split`, a big run is shared with a second
// thread, since a stat is mostly waiting on the kernel.
bool MeasureRun(const FolderReader& reader, std::span<RawEntry> files, bool split) {
  if (!split || files.size() < kFilesWorthASecondThread ||
      std::thread::hardware_concurrency() < 2) {
    return reader.MeasureFiles(files);
  }
  const std::size_t half = files.size() / 2;
  bool second = false;
  ThreadGroup helper;
  helper.Start(
      [&reader, &second, rest = files.subspan(half)] { second = reader.MeasureFiles(rest); });
  const bool first = reader.MeasureFiles(files.first(half));
  helper.Join();
  return second && first;
}

class FolderCounter {
 public:
  FolderCounter(const FolderVisit& visit, FolderTally& tally) : visit_(visit), tally_(tally) {}

  // Adds a measured file to the counts and the size.
  void Count(const RawEntry& file) {
    if (file.kind != EntryKind::kFile) return;  // gone or replaced since listed
    AddSize(tally_.bytes, file.size);
    if (visit_.role == FolderRole::kSet && IsPicture(file.name)) AddCount(tally_.pictures, 1);
    if (visit_.role != FolderRole::kBelow && IsVideo(file.name)) {
      AddCount(tally_.videos, 1);
    }
  }

  // No static default rule: a reader left behind by a close may still run
  // while the process's statics are destroyed.
  bool IsPicture(NativeStringView name) const {
    return visit_.counting != nullptr ? visit_.counting->IsPicture(name)
                                      : HasExtension(name, kPictureExtensions);
  }
  bool IsVideo(NativeStringView name) const {
    return visit_.counting != nullptr ? visit_.counting->IsVideo(name)
                                      : HasExtension(name, kVideoExtensions);
  }

  void NoteLength(const NativeString& name) {
    std::size_t length = Utf16Length(name);
    if (!visit_.relative.empty()) length += Utf16Length(visit_.relative) + 1;
    if (length > static_cast<std::size_t>(tally_.longest_relative_path)) {
      tally_.longest_relative_path = static_cast<std::int32_t>(
          std::min<std::size_t>(length, std::numeric_limits<std::int32_t>::max()));
    }
  }

  bool KeepGoing() {
    if (tally_.stopped) return false;
    if (visit_.keep_going != nullptr && *visit_.keep_going && !(*visit_.keep_going)()) {
      tally_.stopped = true;
    }
    return !tally_.stopped;
  }

 private:
  const FolderVisit& visit_;
  FolderTally& tally_;
};

}  // namespace

FolderRole ChildRole(FolderRole parent, NativeStringView name) {
  if (parent != FolderRole::kSet) return FolderRole::kBelow;
  // "视频" as names are on disk: UTF-16 on Windows, UTF-8 bytes on Linux. A
  // constant, not a static made on first use: a reader left behind by a
  // close may still run while the process's statics are destroyed.
  bool video;
  if constexpr (std::is_same_v<NativeChar, char16_t>) {
    video = name == NativeStringView(reinterpret_cast<const NativeChar*>(kVideoFolderName.data()),
                                     kVideoFolderName.size());
  } else {
    constexpr std::string_view kUtf8 = "\xE8\xA7\x86\xE9\xA2\x91";  // 视频
    video =
        name == NativeStringView(reinterpret_cast<const NativeChar*>(kUtf8.data()), kUtf8.size());
  }
  return video ? FolderRole::kVideoFolder : FolderRole::kBelow;
}

ScanProblem WorseProblem(ScanProblem a, ScanProblem b) {
  if (a == ScanProblem::kNone) return b;
  if (b == ScanProblem::kNone) return a;
  return std::min(a, b);
}

void NoteProblem(SetScan& scan, ScanProblem problem, NativeStringView folder) {
  if (problem == ScanProblem::kNone) return;
  const bool worse = WorseProblem(scan.why, problem) != scan.why;
  if (worse || (problem == scan.why && folder < scan.problem_folder)) {
    scan.why = problem;
    scan.problem_folder.assign(folder);
  }
}

void AddTally(SetScan& scan, const FolderTally& tally, NativeStringView folder) {
  AddCount(scan.pictures, tally.pictures);
  AddCount(scan.videos, tally.videos);
  AddSize(scan.bytes, tally.bytes);
  scan.longest_relative_path = std::max(scan.longest_relative_path, tally.longest_relative_path);
  NoteProblem(scan, tally.why, folder);
}

ScanProblem ChildOpenProblem(ReadStatus status) {
  switch (status) {
    case ReadStatus::kOk:
    case ReadStatus::kMissing:  // removed since listed, or swapped for a link
      return ScanProblem::kNone;
    case ReadStatus::kDenied:
    case ReadStatus::kFailed:
      return ScanProblem::kContentUnreadable;
  }
  return ScanProblem::kContentUnreadable;
}

ScanProblem SetOpenProblem(ReadStatus status) {
  switch (status) {
    case ReadStatus::kOk:
      return ScanProblem::kNone;
    case ReadStatus::kMissing:
      return ScanProblem::kSetMissing;
    case ReadStatus::kDenied:
    case ReadStatus::kFailed:
      return ScanProblem::kSetUnreadable;
  }
  return ScanProblem::kSetUnreadable;
}

void TellOpened(const FolderVisit& visit) {
  if (visit.probe != nullptr && visit.probe->listing_opened) {
    visit.probe->listing_opened(visit.probe_name);
  }
}

std::vector<NativeString> ReadFolder(FolderReader& reader, const FolderVisit& visit,
                                     FolderTally& tally) {
  const ScanProbe* probe = visit.probe;
  FolderCounter counter(visit, tally);
  std::vector<RawEntry> files;
  std::vector<NativeString> folders;
  RawEntry raw;
  std::int64_t read = 0;
  const auto start = std::chrono::steady_clock::now();
  bool more = reader.Next(raw);
  tally.first_entry = std::chrono::steady_clock::now() - start;
  for (; more; more = reader.Next(raw)) {
    ++read;
    if (probe != nullptr && probe->fail_listing && probe->fail_listing(visit.probe_name, read)) {
      tally.why = WorseProblem(tally.why, ScanProblem::kListingFailed);
      break;
    }
    if (!counter.KeepGoing()) return {};
    if (IsDotOrDotDot(raw.name)) continue;
    counter.NoteLength(raw.name);
    if (raw.kind == EntryKind::kFile) {
      // Sizes that came with the listing (Windows) are taken at once, and
      // the name's buffer is reused for the next entry.
      if (raw.size >= 0) {
        counter.Count(raw);
      } else {
        files.push_back(std::move(raw));
      }
    } else if (raw.kind == EntryKind::kDirectory) {
      folders.push_back(std::move(raw.name));
    }
  }
  if (reader.status() != ReadStatus::kOk) {
    tally.why = WorseProblem(tally.why, ScanProblem::kListingFailed);
  }

  for (std::size_t begin = 0; begin < files.size(); begin += kMeasureChunk) {
    const std::size_t length = std::min(kMeasureChunk, files.size() - begin);
    if (!MeasureRun(reader, std::span<RawEntry>(files).subspan(begin, length),
                    visit.split_big_runs)) {
      tally.why = WorseProblem(tally.why, ScanProblem::kContentUnreadable);
    }
    if (!counter.KeepGoing()) return {};
  }
  for (const RawEntry& file : files) counter.Count(file);
  return folders;
}

}  // namespace fenmarrow
