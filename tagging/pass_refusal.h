// A pass whose every rename the volume refused for one lasting reason: no
// right to change the folder, or a volume that takes no change at all. One
// sentence for the pass says that better than a line per set.
#pragma once

#include "tagging/set_verdict.h"
#include "tagging/tagging_pass.h"

namespace fenmarrow {

// Whether the pass tried to rename sets and every one of those renames was
// refused with `why`, none made. Sets left alone before any rename
// (unreadable, kept, shown under a stand-in) do not count either way; a rename
// answered otherwise (taken, gone, in use, refused for another reason) makes
// it false.
// ({failures: A kWriteProtected, B kSystemFolder}, kWriteProtected) → true;
// ({failures: A kWriteProtected, B kAccessDenied}, kWriteProtected) → false;
// ({renamed 1, failures: A kAccessDenied}, kAccessDenied) → false.
bool EveryRenameRefusedWith(const PassReport& report, SetVerdict why);

}  // namespace fenmarrow
