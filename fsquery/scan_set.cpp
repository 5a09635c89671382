#include "fsquery/scan_set.h"

#include <cstdint>
#include <future>
#include <limits>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "fsquery/set_reader.h"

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

template <typename Extensions>
bool HasOneOf(NativeStringView name, const Extensions& extensions) {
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

}  // namespace

bool HasExtension(NativeStringView name, std::span<const std::string_view> extensions) {
  return HasOneOf(name, extensions);
}

bool CountingRule::IsPicture(NativeStringView name) const {
  return HasOneOf(name, kPictureExtensions) ||
         (!extra_pictures.empty() && HasOneOf(name, extra_pictures));
}

bool CountingRule::IsVideo(NativeStringView name) const {
  return HasOneOf(name, kVideoExtensions) ||
         (!extra_videos.empty() && HasOneOf(name, extra_videos));
}

SetScan ScanSet(const FilePath& set, const ScanOptions& options) {
  // The pass's own reader, with one set: what is read here is read as the
  // pass reads it.
  const FilePath base =
      set.DirName().empty() ? FilePath(NativeString(1, NativeChar('.'))) : set.DirName();
  const NativeString name = set.BaseName().empty() ? set.value() : set.BaseName();
  SetReaderOptions reading;
  reading.readers = ReaderCountFor(std::thread::hardware_concurrency());
  reading.sets_in_flight = 1;
  reading.max_depth = options.max_depth;
  reading.counting = options.counting;
  // The reader names folders from the base ("Summer/sub"); a scan's probe
  // hears them from the set ("sub").
  ScanProbe probe;
  const auto relative = [name](NativeStringView folder) {
    folder.remove_prefix(std::min(folder.size(), name.size()));
    if (!folder.empty()) folder.remove_prefix(1);
    return folder;
  };
  if (options.probe != nullptr) {
    const ScanProbe outer = *options.probe;
    if (outer.listing_opened) {
      probe.listing_opened = [outer, relative](NativeStringView folder) {
        outer.listing_opened(relative(folder));
      };
    }
    if (outer.fail_listing) {
      probe.fail_listing = [outer, relative](NativeStringView folder, std::int64_t read) {
        return outer.fail_listing(relative(folder), read);
      };
    }
    reading.probe = &probe;
  }
  SetReader reader(base, {name}, std::move(reading));
  std::optional<SetScan> scan = reader.Next(options.keep_going, options.keep_going_interval);
  if (scan) return *std::move(scan);
  SetScan stopped;
  stopped.why = ScanProblem::kStopped;
  return stopped;
}

}  // namespace fenmarrow
