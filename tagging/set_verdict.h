// What became of one set in a pass or an undo: it has the name it was to
// have, or the reason it kept the one it had. The reasons come from the
// rename call, from the pass's reading of the set before any rename, or from
// undo's look at the folder.
#pragma once

#include "tagging/folder_rename.h"

namespace fenmarrow {

enum class SetVerdict {
  kDone,  // the set has the name it was to have: given now, or had it already
  // What the rename answered (RenameResult).
  kTargetExists,
  kSourceMissing,
  kAccessDenied,
  kWriteProtected,
  kInUse,
  kNameTooLong,
  kNameInvalid,
  kNewNameRefused,
  kCaseUnchanged,
  kFailed,
  // What the pass found before any rename.
  kNameNotRepresentable,  // a name that no rule can tag: bytes that are no text
  kShownUnderStandIn,     // the share shows a made-up short name in place of one
                          // its clients cannot be shown: renaming it would lose
                          // the real name (stand_in_name.h)
  kFolderUnreadable,      // the folder could not be listed, so no tag was built
  kContentUnreadable,     // something inside could not be read whole (a folder,
                          // a listing that ended on an error)
  kTreeTooDeep,           // folders nested deeper than the pass reads
  kSystemFolder,          // a folder the system or desktop relies on
  kPathTooLong,           // the new name would push a path inside the set to the
                          // length most programs cannot open
  // What undo found.
  kRenamedSince,  // the folder no longer has the name the pass gave it, so it
                  // is not the pass's to take back
};

// The verdict a rename's answer gives its set. kRenamed → kDone;
// kInUse → kInUse.
constexpr SetVerdict VerdictOf(RenameResult result) {
  switch (result) {
    case RenameResult::kRenamed:
      return SetVerdict::kDone;
    case RenameResult::kTargetExists:
      return SetVerdict::kTargetExists;
    case RenameResult::kSourceMissing:
      return SetVerdict::kSourceMissing;
    case RenameResult::kAccessDenied:
      return SetVerdict::kAccessDenied;
    case RenameResult::kWriteProtected:
      return SetVerdict::kWriteProtected;
    case RenameResult::kInUse:
      return SetVerdict::kInUse;
    case RenameResult::kNameTooLong:
      return SetVerdict::kNameTooLong;
    case RenameResult::kNameInvalid:
      return SetVerdict::kNameInvalid;
    case RenameResult::kNewNameRefused:
      return SetVerdict::kNewNameRefused;
    case RenameResult::kCaseUnchanged:
      return SetVerdict::kCaseUnchanged;
    case RenameResult::kFailed:
      break;
  }
  return SetVerdict::kFailed;
}

}  // namespace fenmarrow
