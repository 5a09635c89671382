/*
 * Keeps two exclusive locks per library in the state folder's "locks" subfolder: one file named
 * from the library's identity text, one from its key. Take drops any locks this object already
 * holds, makes the folder, and then takes the identity lock before the key lock. If either lock is
 * refused, Take releases both, so any result but kTaken leaves nothing held.
 */
#include "journal/pass_lock.h"

#include <cstdint>

#include "journal/journal_format.h"
#include "text/utf8.h"

namespace fenmarrow {

std::string LibraryLockName(std::u16string_view key) {
  // FNV-1a over the key's UTF-16 units: any two different keys that met by
  // chance would only make one pass wait for another's library.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char16_t unit : key) {
    // Each UTF-16 unit is fed in as two bytes, low byte first.
    hash = (hash ^ (unit & 0xFFu)) * 1099511628211ull;
    hash = (hash ^ (unit >> 8)) * 1099511628211ull;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name(16, '0');
  // Fills the name from its last digit back, one nibble per digit, so it always holds 16 digits,
  // most significant first.
  for (int i = 15; i >= 0; --i, hash >>= 4) name[static_cast<std::size_t>(i)] = kDigits[hash & 0xF];
  return name + ".lock";
}

namespace {

LibraryLock::Result TakeOne(FileLock& lock, const FilePath& file) {
  switch (lock.TryLock(file, FileLock::Mode::kExclusive)) {
    case FileLock::Result::kLocked:
      return LibraryLock::Result::kTaken;
    case FileLock::Result::kHeldElsewhere:
      return LibraryLock::Result::kBusy;
    case FileLock::Result::kFailed:
      break;
  }
  return LibraryLock::Result::kFailed;
}

}  // namespace

LibraryLock::Result LibraryLock::Take(const FilePath& state_folder, const Library& library) {
  Release();
  const FilePath folder = state_folder.Append(FILE_PATH_LITERAL("locks"));
  // A library with neither a key nor a known identity has nothing to name a lock after.
  if ((!library.key() && !library.identity().known) || !MakeFolders(folder)) {
    return Result::kFailed;
  }
  const auto file = [&folder](const std::string& name) {
    return folder.Append(NativeString(name.begin(), name.end()));
  };
  Result result = Result::kTaken;
  if (library.identity().known) {
    const std::string text = IdentityText(library.identity());
    result = TakeOne(by_identity_,
                     file("id-" + LibraryLockName(std::u16string(text.begin(), text.end()))));
  }
  if (result == Result::kTaken && library.key()) {
    result = TakeOne(by_key_, file(LibraryLockName(*library.key())));
  }
  // Drops an identity lock already taken when the key lock is then refused.
  if (result != Result::kTaken) Release();
  return result;
}

void LibraryLock::Release() {
  by_key_.Unlock();
  by_identity_.Unlock();
}

}  // namespace fenmarrow
