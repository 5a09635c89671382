// The question a click asks before it tags what does not look like a
// picture library, asked before the pass from a reading of the library
// that renames nothing (a PreviewFeed), with the window pumped meanwhile.
// Neither Qt nor windows.h here.
#pragma once

#include "app/library.h"
#include "app/window_actions.h"

namespace fenmarrow {

// Reads `base` as the preview does and, when ShouldAsk holds for what the
// click would rename there and for the place the library is
// (UserPlaceFolders), asks through window.ask_to_tag. kPreview also calls
// window.open_preview. True: go on and tag. False: rename nothing, because
// the user said no or asked for the preview, or because the window is
// closing (controller.stop_requested()) before the question came.
// A library of picture sets → true without a question; 40 folders of
// documents, "否" → false.
bool ConfirmTagging(const PassController& controller, const BaseFolderState& base,
                    const WindowSide& window);

}  // namespace fenmarrow
