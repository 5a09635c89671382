// Why the rename journal could not be written or read: what its calls
// return, and what a pass or undo that stopped because of it reports.
#pragma once

namespace fenmarrow {

// Why the journal could not be written (or read).
enum class JournalError {
  kNone,              // it worked
  kNoStateFolder,     // the platform names no folder for the user's state
  kInsideLibrary,     // the journal would sit inside the folder being renamed
  kCannotMakeFolder,  // its folder could not be created
  kCannotWrite,       // the file could not be written to the disk
  kCannotRead,        // the file exists but could not be read
  kCannotLock,        // the lock that guards the journal or the library failed
  kLibraryBusy,       // another pass or undo over the same library is running
};

}  // namespace fenmarrow
