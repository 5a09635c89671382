/*
 * Wraps the platform's RenameFolder in a retry loop that waits out brief "in use" refusals with
 * doubling pauses, and holds the checks shared by both platforms: a name against a volume's
 * limits, two volumes' limits combined, and full-path length. Renames of one pass share a counter
 * of full waits through RenameWait, so after repeated full waits the loop stops waiting. A single
 * process-wide observer, set by SetRenameObserver, is called before every try.
 */
#include "tagging/folder_rename.h"

#include <algorithm>
#include <string>
#include <thread>
#include <type_traits>

#include "fsquery/path_key.h"
#include "fsquery/thread_group.h"
#include "tagging/folder_rename_seam.h"

namespace fenmarrow {
namespace {

// A function-local static, built on first use; every caller shares the one observer, with no lock
// around setting or calling it.
std::function<void(NativeStringView, NativeStringView)>& RenameObserver() {
  static std::function<void(NativeStringView, NativeStringView)> observer;
  return observer;
}

}  // namespace

bool MayHaveRenamed(RenameResult result) {
  return result != RenameResult::kRenamed && result != RenameResult::kNameTooLong &&
         result != RenameResult::kNameInvalid && result != RenameResult::kCaseUnchanged;
}

void SetRenameObserver(std::function<void(NativeStringView from, NativeStringView to)> observer) {
  RenameObserver() = std::move(observer);
}

RenameResult RenameFolderWaiting(const FilePath& base_folder, NativeStringView old_name,
                                 NativeStringView new_name, const RenameWait& wait,
                                 NameOrigin origin, std::optional<SeenInListing> seen) {
  using Clock = std::chrono::steady_clock;
  // Empty hooks fall back to the real clock and sleep, so a caller can supply a fake clock and
  // drive the waits without real time.
  const auto now = [&wait] { return wait.now ? wait.now() : Clock::now(); };
  const auto sleep = [&wait](Clock::duration pause) {
    if (wait.sleep) {
      wait.sleep(pause);
    } else {
      std::this_thread::sleep_for(pause);
    }
  };

  // With a shared counter at kFullWaitsBeforeGivingUp (3) or more, patience becomes zero and the
  // loop makes exactly one try.
  const bool given_up =
      wait.full_waits_in_a_row && wait.full_waits_in_a_row->load() >= kFullWaitsBeforeGivingUp;
  const Clock::duration patience = given_up ? Clock::duration::zero() : wait.patience;
  // Only a full wait raises the counter and only kRenamed resets it; any other answer,
  // kTargetExists among them, leaves it as it is.
  const auto tell = [&wait](RenameResult result, bool waited_in_full) {
    if (!wait.full_waits_in_a_row) return result;
    if (waited_in_full) {
      wait.full_waits_in_a_row->fetch_add(1);
    } else if (result == RenameResult::kRenamed) {
      wait.full_waits_in_a_row->store(0);
    }
    return result;
  };
  const Clock::time_point start = now();
  // The floor keeps a zero first_pause from doubling forever at zero.
  Clock::duration pause = std::max(wait.first_pause, Clock::duration(std::chrono::milliseconds(1)));
  for (;;) {
    // Every try refuses an entry under the new name again: the rename
    // itself, or RenameFolder's look where nothing else refuses.
    if (const auto& observer = RenameObserver()) observer(old_name, new_name);
    const RenameResult result =
        RenameFolder(base_folder, old_name, new_name, wait.limits, origin, seen);
    if (result != RenameResult::kInUse) return tell(result, false);
    const Clock::duration waited = now() - start;
    // A try made after giving up is not counted again, so the counter stops rising; only a later
    // kRenamed resets it.
    if (waited >= patience) return tell(result, !given_up);
    // The pause is cut to what patience has left: 2 s patience, 1.95 s waited, 640 ms pause → 50
    // ms.
    const Clock::time_point resume = now() + std::min(pause, patience - waited);
    for (Clock::time_point t = now(); t < resume; t = now()) {
      // Sleeping in kPumpInterval slices lets keep_going run often; when it ends the wait, kInUse
      // is returned without touching the counter.
      sleep(std::min<Clock::duration>(kPumpInterval, resume - t));
      if (wait.keep_going && !wait.keep_going()) return result;
    }
    pause *= 2;
  }
}

RenameResult RenameFolder(const FilePath& base_folder, NativeStringView old_name,
                          NativeStringView new_name) {
  return RenameFolder(base_folder, old_name, new_name, NameLimitsOf(base_folder));
}

NameLimits StricterLimits(const NameLimits& a, const NameLimits& b) {
  // Zero means no limit, so it never wins: shorter(0, 255) = 255, shorter(255, 143) = 143.
  const auto shorter = [](std::size_t x, std::size_t y) {
    if (x == 0) return y;
    if (y == 0) return x;
    return std::min(x, y);
  };
  NameLimits limits;
  limits.units = shorter(a.units, b.units);
  limits.utf8_bytes = shorter(a.utf8_bytes, b.utf8_bytes);
  limits.ignores_case = a.ignores_case || b.ignores_case;
  return limits;
}

NativeString VolumeNameKey(NativeStringView name, const NameLimits& limits) {
  return limits.ignores_case ? CaseBlindNameKey(name) : NameKey(name);
}

std::optional<RenameResult> NameRefused(NativeStringView name, const NameLimits& limits,
                                        NameOrigin origin) {
  if (name.empty() || IsDotOrDotDot(name)) return RenameResult::kNameInvalid;
  constexpr bool kWindows = kNativePathStyle == PathStyle::kWindows;
  for (const NativeChar c : name) {
    // Widening through the unsigned type keeps a byte of 0x80 or more from sign-extending into a
    // large char16_t.
    const auto unit = static_cast<char16_t>(static_cast<std::make_unsigned_t<NativeChar>>(c));
    const bool refused = kWindows ? unit < 0x20 || std::u16string_view(u"<>:\"/\\|?*").find(unit) !=
                                                       std::u16string_view::npos
                                  : unit == u'/' || unit == 0;
    if (refused) return RenameResult::kNameInvalid;
  }
  // A name the folder held was taken by the volume as it is, and the
  // extended-length path gives it back so: its length and its last
  // character are no reason to keep the folder under the pass's name.
  if (origin == NameOrigin::kHeldBefore) return std::nullopt;
  // Windows would drop a dot or a space that ends a name: another name.
  if (kWindows && (name.back() == NativeChar('.') || name.back() == NativeChar(' '))) {
    return RenameResult::kNameInvalid;
  }
  if (limits.units > 0 && Utf16Length(name) > limits.units) return RenameResult::kNameTooLong;
  if (limits.utf8_bytes > 0) {
    const std::optional<std::string> utf8 = NameToUtf8(name);
    // Under a byte limit, a name that cannot be turned into UTF-8 is invalid.
    if (!utf8) return RenameResult::kNameInvalid;
    if (utf8->size() > limits.utf8_bytes) return RenameResult::kNameTooLong;
  }
  return std::nullopt;
}

bool CouldBeGivenBack(NativeStringView name) {
  // Empty limits and kHeldBefore leave only the character checks, so length and a trailing dot or
  // space never refuse.
  return !NameRefused(name, NameLimits{}, NameOrigin::kHeldBefore);
}

bool CrossesPathLimit(std::u16string_view given_base, std::size_t old_units, std::size_t new_units,
                      std::int32_t longest_relative_path, std::size_t limit) {
  if (limit == 0) return false;
  const std::u16string base = WithoutLongPathPrefix(given_base, PathStyle::kWindows);
  const bool ends_with_separator = !base.empty() && (base.back() == u'\\' || base.back() == u'/');
  // One unit for the separator after the base, unless the base already ends with one.
  const std::size_t base_units = base.size() + (ends_with_separator ? 0 : 1);
  // A separator plus the longest path inside; zero or negative means nothing lies below.
  const std::size_t below =
      longest_relative_path > 0 ? 1 + static_cast<std::size_t>(longest_relative_path) : 0;
  const std::size_t before = base_units + old_units + below;
  const std::size_t after = base_units + new_units + below;
  // ("C:\sets", 5, 25, 226, 260): base 8, below 227; before 240 < 260, after 260 ≥ 260 → true.
  return before < limit && after >= limit;
}

}  // namespace fenmarrow
