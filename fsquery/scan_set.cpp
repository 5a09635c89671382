#include "fsquery/scan_set.h"

#include <cstdint>
#include <future>
#include <limits>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "fsquery/folder_reader.h"

namespace fenmarrow {
namespace {

// The unit as a lower-case ASCII byte; '\0' for anything beyond ASCII, so
// that a UTF-16 unit such as U+0170 never passes for 'p'.
char LowerAscii(NativeChar unit) {
  const auto value =
      static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<NativeChar>>(unit));
  if (value >= 0x80) return '\0';
  return (value >= 'A' && value <= 'Z') ? static_cast<char>(value - 'A' + 'a')
                                        : static_cast<char>(value);
}

bool IsDotOrDotDot(const NativeString& name) {
  return !name.empty() && name.size() <= 2 && name[0] == '.' &&
         (name.size() == 1 || name[1] == '.');
}

void AddSize(std::int64_t& total, std::int64_t size) {
  total = size > std::numeric_limits<std::int64_t>::max() - total
              ? std::numeric_limits<std::int64_t>::max()
              : total + size;
}

void AddOne(std::int32_t& count) {
  if (count < std::numeric_limits<std::int32_t>::max()) ++count;
}

// Below this many files a second thread costs more than it saves.
constexpr std::size_t kFilesWorthASecondThread = 256;
// Files measured between two looks at keep_going.
constexpr std::size_t kMeasureChunk = 2048;

// Measures a run of files; a big run is split between two threads, since a
// stat is mostly waiting on the kernel.
bool MeasureRun(const FolderReader& reader, std::span<RawEntry> files) {
  if (files.size() < kFilesWorthASecondThread || std::thread::hardware_concurrency() < 2) {
    return reader.MeasureFiles(files);
  }
  const std::size_t half = files.size() / 2;
  auto second = std::async(std::launch::async, [&reader, rest = files.subspan(half)] {
    return reader.MeasureFiles(rest);
  });
  const bool first = reader.MeasureFiles(files.first(half));
  return second.get() && first;
}

enum class Role {
  kSet,          // pictures and videos count here
  kVideoFolder,  // the set's "视频" folder: videos count here
  kBelow,        // any other folder: only the size
};

class Walker {
 public:
  Walker(const ScanOptions& options, SetScan& scan)
      : options_(options),
        scan_(scan),
        video_folder_(NameFromUtf16(kVideoFolderName).value_or(NativeString())),
        last_call_(std::chrono::steady_clock::now()) {}

  bool stopped() const { return stopped_; }

  // Reads one folder and everything below it.
  void Folder(FolderReader& reader, int depth, Role role) {
    const ScanProbe* probe = options_.probe;
    if (probe != nullptr && probe->listing_opened) probe->listing_opened(relative_);
    std::vector<RawEntry> files;
    std::vector<NativeString> folders;
    RawEntry raw;
    std::int64_t read = 0;
    while (reader.Next(raw)) {
      ++read;
      if (probe != nullptr && probe->fail_listing && probe->fail_listing(relative_, read)) {
        Note(ScanProblem::kListingFailed);
        break;
      }
      if (!KeepGoing()) return;
      if (IsDotOrDotDot(raw.name)) continue;
      NoteLength(raw.name);
      if (raw.kind == EntryKind::kFile) {
        // Sizes that came with the listing (Windows) are taken at once, and
        // the name's buffer is reused for the next entry.
        if (raw.size >= 0) {
          Count(raw, role);
        } else {
          files.push_back(std::move(raw));
        }
      } else if (raw.kind == EntryKind::kDirectory) {
        folders.push_back(std::move(raw.name));
      }
    }
    if (reader.status() != ReadStatus::kOk) Note(ScanProblem::kListingFailed);

    for (std::size_t begin = 0; begin < files.size(); begin += kMeasureChunk) {
      const std::size_t length = std::min(kMeasureChunk, files.size() - begin);
      if (!MeasureRun(reader, std::span<RawEntry>(files).subspan(begin, length))) {
        Note(ScanProblem::kContentUnreadable);
      }
      if (!KeepGoing()) return;
    }
    for (const RawEntry& file : files) Count(file, role);

    for (const NativeString& name : folders) {
      if (depth >= options_.max_depth) {
        Note(ScanProblem::kTooDeep);
        break;
      }
      FolderReader child(reader, name);
      switch (child.status()) {
        case ReadStatus::kOk:
          break;
        case ReadStatus::kMissing:
          continue;  // removed since listed, or swapped for a link: nothing to read
        case ReadStatus::kDenied:
        case ReadStatus::kFailed:
          Note(ScanProblem::kContentUnreadable);
          continue;
      }
      const std::size_t keep = relative_.size();
      if (!relative_.empty()) relative_.push_back(FilePath::kSeparator);
      relative_ += name;
      Folder(child, depth + 1,
             role == Role::kSet && name == video_folder_ ? Role::kVideoFolder : Role::kBelow);
      relative_.resize(keep);
      if (stopped_) return;
    }
  }

 private:
  // Adds a measured file to the counts and the size.
  void Count(const RawEntry& file, Role role) {
    if (file.kind != EntryKind::kFile) return;  // gone or replaced since listed
    AddSize(scan_.bytes, file.size);
    if (role == Role::kSet && HasExtension(file.name, kPictureExtensions)) AddOne(scan_.pictures);
    if (role != Role::kBelow && HasExtension(file.name, kVideoExtensions)) AddOne(scan_.videos);
  }

  void Note(ScanProblem problem) {
    if (scan_.why == ScanProblem::kNone) scan_.why = problem;
  }

  void NoteLength(const NativeString& name) {
    std::size_t length = Utf16Length(name);
    if (!relative_.empty()) length += Utf16Length(relative_) + 1;
    if (length > static_cast<std::size_t>(scan_.longest_relative_path)) {
      scan_.longest_relative_path = static_cast<std::int32_t>(
          std::min<std::size_t>(length, std::numeric_limits<std::int32_t>::max()));
    }
  }

  // Asks keep_going once the interval has passed since it last ran.
  bool KeepGoing() {
    if (stopped_) return false;
    if (!options_.keep_going) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_call_ < options_.keep_going_interval) return true;
    last_call_ = now;
    if (!options_.keep_going()) stopped_ = true;
    return !stopped_;
  }

  const ScanOptions& options_;
  SetScan& scan_;
  const NativeString video_folder_;  // "视频" as it is on disk
  std::chrono::steady_clock::time_point last_call_;
  bool stopped_ = false;
  NativeString relative_;
};

}  // namespace

bool HasExtension(NativeStringView name, std::span<const std::string_view> extensions) {
  const std::size_t dot = name.rfind(NativeChar('.'));
  if (dot == NativeStringView::npos) return false;
  const NativeStringView tail = name.substr(dot + 1);
  for (const std::string_view extension : extensions) {
    if (tail.size() != extension.size()) continue;
    std::size_t i = 0;
    while (i < tail.size() && LowerAscii(tail[i]) == extension[i]) ++i;
    if (i == tail.size()) return true;
  }
  return false;
}

SetScan ScanSet(const FilePath& set, const ScanOptions& options) {
  SetScan scan;
  FolderReader reader(set);
  switch (reader.status()) {
    case ReadStatus::kOk:
      break;
    case ReadStatus::kMissing:
      scan.why = ScanProblem::kSetMissing;
      return scan;
    case ReadStatus::kDenied:
    case ReadStatus::kFailed:
      scan.why = ScanProblem::kSetUnreadable;
      return scan;
  }
  Walker walker(options, scan);
  walker.Folder(reader, 0, Role::kSet);
  if (walker.stopped()) scan.why = ScanProblem::kStopped;
  return scan;
}

}  // namespace fenmarrow
