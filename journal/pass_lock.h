// Keeps a second pass or undo off a library while one runs, in this program
// or another: exclusive locks on files in the user's state folder (never in
// the library), one named after the folder's identity (its volume and file
// id) and one after its final path's key, so that every spelling of the
// folder meets one of them, also where the system gives no identity.
#pragma once

#include <string>
#include <string_view>

#include "fsquery/file_path.h"
#include "fsquery/library.h"
#include "journal/state_file.h"

namespace fenmarrow {

class LibraryLock {
 public:
  enum class Result {
    kTaken,
    kBusy,    // a pass or undo over the same library holds it
    kFailed,  // the lock file could not be made, or the system refused the lock
  };

  // Takes the locks of `library` from the folder `state_folder` (made when
  // missing); held until Release, the object goes or the program ends,
  // however it ends. ("/home/ann/.local/state/fenmarrow", "/home/ann/图库")
  // → kTaken; then another LibraryLock for a link to it → kBusy.
  Result Take(const FilePath& state_folder, const Library& library);
  void Release();

 private:
  FileLock by_identity_;
  FileLock by_key_;
};

// The lock files' names: 16 hex digits of a hash and ".lock", for the key,
// and "id-" before them for the identity's text. u"/home/ann/图库" →
// "….lock", the same for every spelling.
std::string LibraryLockName(std::u16string_view key);

}  // namespace fenmarrow
