#include "tagging/folder_rename.h"

#include <algorithm>
#include <thread>

namespace fenmarrow {

RenameResult RenameFolderWaiting(const FilePath& base_folder, NativeStringView old_name,
                                 NativeStringView new_name, const RenameWait& wait) {
  using Clock = std::chrono::steady_clock;
  constexpr Clock::duration kPumpInterval = std::chrono::milliseconds(50);
  const auto now = [&wait] { return wait.now ? wait.now() : Clock::now(); };
  const auto sleep = [&wait](Clock::duration pause) {
    if (wait.sleep) {
      wait.sleep(pause);
    } else {
      std::this_thread::sleep_for(pause);
    }
  };

  const Clock::time_point start = now();
  Clock::duration pause = std::max(wait.first_pause, Clock::duration(std::chrono::milliseconds(1)));
  for (;;) {
    // RenameFolder looks whether the new name is free on every try.
    const RenameResult result = RenameFolder(base_folder, old_name, new_name);
    if (result != RenameResult::kInUse) return result;
    const Clock::duration waited = now() - start;
    if (waited >= wait.patience) return result;
    const Clock::time_point resume = now() + std::min(pause, wait.patience - waited);
    for (Clock::time_point t = now(); t < resume; t = now()) {
      sleep(std::min(kPumpInterval, resume - t));
      if (wait.keep_going && !wait.keep_going()) return result;
    }
    pause *= 2;
  }
}

bool CrossesPathLimit(std::u16string_view base, std::size_t old_units, std::size_t new_units,
                      std::int32_t longest_relative_path, std::size_t limit) {
  if (limit == 0) return false;
  if (base.substr(0, 8) == u"\\\\?\\UNC\\") {
    base.remove_prefix(6);  // \\?\UNC\server → \\server
  } else if (base.substr(0, 4) == u"\\\\?\\") {
    base.remove_prefix(4);
  }
  const bool ends_with_separator = !base.empty() && (base.back() == u'\\' || base.back() == u'/');
  const std::size_t base_units = base.size() + (ends_with_separator ? 0 : 1);
  const std::size_t below =
      longest_relative_path > 0 ? 1 + static_cast<std::size_t>(longest_relative_path) : 0;
  const std::size_t before = base_units + old_units + below;
  const std::size_t after = base_units + new_units + below;
  return before < limit && after >= limit;
}

}  // namespace fenmarrow
