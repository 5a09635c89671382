#include "tagging/pass_lock.h"

#include <cstdint>

#include "tagging/system_folders.h"
#include "text/utf8.h"

namespace fenmarrow {

std::string LibraryLockName(const std::u16string& key) {
  // FNV-1a over the key's UTF-16 units: any two different keys that met by
  // chance would only make one pass wait for another's library.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char16_t unit : key) {
    hash = (hash ^ (unit & 0xFFu)) * 1099511628211ull;
    hash = (hash ^ (unit >> 8)) * 1099511628211ull;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) name[static_cast<std::size_t>(i)] = kDigits[hash & 0xF];
  return name + ".lock";
}

LibraryLock::Result LibraryLock::Take(const FilePath& state_folder, const FilePath& library) {
  const std::optional<std::u16string> key = ComparableKey(library);
  const FilePath folder = state_folder.Append(*NameFromUtf16(u"locks"));
  if (!key || !MakeFolders(folder)) return Result::kFailed;
  const std::optional<std::u16string> name = Utf8ToUtf16(LibraryLockName(*key));
  switch (lock_.TryLock(folder.Append(*NameFromUtf16(*name)), FileLock::Mode::kExclusive)) {
    case FileLock::Result::kLocked:
      return Result::kTaken;
    case FileLock::Result::kHeldElsewhere:
      return Result::kBusy;
    case FileLock::Result::kFailed:
      break;
  }
  return Result::kFailed;
}

}  // namespace fenmarrow
