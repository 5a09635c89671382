// Keeps a second pass or undo off a library while one runs, in this program
// or another: an exclusive lock on a file in the user's state folder (never
// in the library), named after the library's comparable path, so that every
// spelling of the folder meets the same lock.
#pragma once

#include <string>

#include "fsquery/file_path.h"
#include "tagging/state_file.h"

namespace fenmarrow {

class LibraryLock {
 public:
  enum class Result {
    kTaken,
    kBusy,    // a pass or undo over the same library holds it
    kFailed,  // the lock file could not be made, or the system refused the lock
  };

  // Takes the lock of `library` from the folder `state_folder` (made when
  // missing); held until the object goes or the program ends, however it
  // ends. ("/home/ann/.local/state/fenmarrow", "/home/ann/图库") → kTaken;
  // then another LibraryLock for "/home/ann/./图库/" → kBusy.
  Result Take(const FilePath& state_folder, const FilePath& library);
  void Release() { lock_.Unlock(); }

 private:
  FileLock lock_;
};

// The lock file's name for a library's comparable key: 16 hex digits of a
// hash and ".lock". u"/home/ann/图库" → "….lock", the same for every spelling.
std::string LibraryLockName(const std::u16string& key);

}  // namespace fenmarrow
