#include "app/tag_check.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "app/preview_feed.h"
#include "app/tag_question.h"
#include "app/user_place.h"

namespace fenmarrow {
namespace {

// How often the window is pumped while the library is read, as the pass
// pumps it while it waits for a set.
constexpr std::chrono::milliseconds kPumpInterval{50};

// Every row of a reading of `base`; nullopt when the window is closing
// first. The window is pumped meanwhile, and the reading stops with it.
std::optional<std::vector<PreviewRow>> ReadRows(const PassController& controller,
                                                const BaseFolderState& base,
                                                const WindowSide& window) {
  std::mutex mutex;
  std::condition_variable woken;
  bool wake = false;
  std::vector<PreviewRow> rows;
  // Declared after what its wake touches: it is gone first.
  PreviewFeed feed(base, [&] {
    const std::lock_guard<std::mutex> lock(mutex);
    wake = true;
    woken.notify_all();
  });
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      woken.wait_for(lock, kPumpInterval, [&] { return wake; });
      wake = false;
    }
    for (PreviewRow& row : feed.TakeRows()) rows.push_back(std::move(row));
    if (feed.progress().finished) return rows;
    window.pump_messages();
    if (controller.stop_requested()) return std::nullopt;
  }
}

}  // namespace

bool ConfirmTagging(const PassController& controller, const BaseFolderState& base,
                    const WindowSide& window) {
  const std::optional<std::vector<PreviewRow>> rows = ReadRows(controller, base, window);
  if (!rows) return false;
  const std::u16string question =
      TagQuestionText(FactsOf(*rows, UserPlaceOf(base.folder, UserPlaceFolders())));
  if (question.empty()) return true;
  switch (window.ask_to_tag(question)) {
    case AskAnswer::kYes:
      return true;
    case AskAnswer::kPreview:
      window.open_preview();
      return false;
    case AskAnswer::kNo:
      break;
  }
  return false;
}

}  // namespace fenmarrow
