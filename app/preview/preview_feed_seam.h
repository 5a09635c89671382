// For tests only: a look inside the preview's reading of the sets, to hold a
// listing as a share that stopped answering would.
#pragma once

#include <optional>

#include "fsquery/scan_set.h"

namespace fenmarrow {

// Every PreviewFeed made from now on passes a copy of `probe` to the pass it
// runs (PassHooks::probe: folders named from the library, "Summer",
// "Summer/sub", called from the readers); nullopt, as by default, passes
// none. Its functions must own what they capture: a reader blocked in one
// may outlive the feed. ({listing_opened: wait on a gate for "B/sub"}) →
// the next feed's reading of B stays in that listing until the gate opens.
void SetPreviewProbe(std::optional<ScanProbe> probe);

}  // namespace fenmarrow
