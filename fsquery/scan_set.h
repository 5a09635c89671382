// One read of a picture set gives everything the pass needs: its picture and
// video counts, its size, and whether the whole tree could be read. Modelled
// on a directory-size walk: one listing per folder, nothing read twice, links
// never followed. Reentrant and thread-safe: everything lives in the call.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fsquery/file_path.h"
#include "fsquery/thread_group.h"

namespace fenmarrow {

// Pictures count in the set itself; videos in the set and in its "视频"
// folder. Extensions are compared whole on the long name, ASCII case ignored:
// "a.TIF" is a picture, "a.tiff", "a.avif" and "a.jpg_original" are nothing.
inline constexpr std::string_view kPictureExtensions[] = {"jpg", "jpeg", "png", "gif",
                                                          "bmp", "tif",  "webp"};
inline constexpr std::string_view kVideoExtensions[] = {"mp4", "avi", "mov", "mkv",
                                                        "flv", "ts",  "wmv", "webm"};
inline constexpr std::u16string_view kVideoFolderName = u"视频";

// Deeper than this below the set, a folder is not read: the set is reported
// kTooDeep rather than measured short. Keeps one open folder per level far
// below the descriptor limit.
inline constexpr int kMaxScanDepth = 128;

// Whether the name ends with a dot and one of the extensions, ASCII case
// ignored. ("B.JPG", kPictureExtensions) → true; ("a.jpeg.txt", ...) → false.
bool HasExtension(NativeStringView name, std::span<const std::string_view> extensions);

// Which files a set's counts take: the default extensions above, and those a
// user's settings add, which count exactly like them (pictures in the set,
// videos there and in its "视频" folder). Extensions in lower-case ASCII,
// without the dot. The default rule adds none: {} → "b.avif" is nothing;
// {extra_pictures {"avif"}} → "b.AVIF" is a picture.
struct CountingRule {
  std::vector<std::string> extra_pictures;
  std::vector<std::string> extra_videos;

  bool IsPicture(NativeStringView name) const;
  bool IsVideo(NativeStringView name) const;
  bool operator==(const CountingRule&) const = default;
};

// Why a scan is not whole. When a set has several problems, the one listed
// first here is kept, whichever folder was read first.
enum class ScanProblem {
  kNone,
  kSetMissing,         // the set is gone (removed or renamed meanwhile)
  kSetUnreadable,      // the set itself could not be listed
  kContentUnreadable,  // a folder or file inside the set could not be read
  kListingFailed,      // a listing ended on an error part way
  kTooDeep,            // folders nested deeper than the walk goes
  kStopped,            // keep_going asked to stop
};

struct SetScan {
  std::int32_t pictures = 0;
  std::int32_t videos = 0;
  std::int64_t bytes = 0;  // every regular file at every depth
  // The longest path of an entry below the set, relative to it, in UTF-16
  // units with one unit per separator: "sub/a.jpg" → 9.
  std::int32_t longest_relative_path = 0;
  ScanProblem why = ScanProblem::kNone;
  // Where `why` was met, relative to the set: "" for the set itself, "sub"
  // for a folder inside that could not be read whole.
  NativeString problem_folder;

  bool complete() const { return why == ScanProblem::kNone; }
};

// A look inside the walk for tests and benchmarks. Folders are named
// relative to the set, with the platform's separator: "" for the set itself,
// "sub", "sub/deeper".
struct ScanProbe {
  // A folder's listing was opened.
  std::function<void(NativeStringView relative_folder)> listing_opened;
  // Asked after each entry a listing read (1, 2, ...): true makes that
  // listing end there on an error, as a failing disk or share would.
  std::function<bool(NativeStringView relative_folder, std::int64_t entries_read)> fail_listing;
  // A set's reading began (SetReader): its place in the list, how many sets
  // are being read now, itself included, and whether the one taking the
  // sets waits for one. Called under the reader's lock: it must not call
  // the reader.
  std::function<void(std::size_t set, std::size_t being_read, bool taker_waits)> set_begun;
};

struct ScanOptions {
  // Runs at least every `keep_going_interval` while the scan is waited for
  // (the window's pump); false ends the scan at once with kStopped.
  std::function<bool()> keep_going;
  std::chrono::steady_clock::duration keep_going_interval = kPumpInterval;
  int max_depth = kMaxScanDepth;
  const ScanProbe* probe = nullptr;
  CountingRule counting;
};

// Reads the set once, with the reader the pass reads its sets with
// (SetReader, its folders side by side). Only regular files count and add their size; links,
// junctions, FIFOs, sockets and devices are neither counted nor followed.
// A set holding a.jpg (10 bytes), b.MP4 (5), 视频/c.mkv (1) and x/d.jpg (4)
// → {1 picture, 2 videos, 20 bytes, complete}. Counts and size are still
// filled in when the scan is not complete, but are then short.
SetScan ScanSet(const FilePath& set, const ScanOptions& options = {});

}  // namespace fenmarrow
