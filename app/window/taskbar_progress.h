// The progress the window's taskbar button shows (Windows' ITaskbarList3;
// the Qt window shows none): normal while a pass or the preview reads, the
// error state while the box lists sets left alone, nothing once it closes.
#pragma once

#include <cstdint>

namespace fenmarrow {

enum class TaskbarState {
  kNone,    // no progress on the button
  kNormal,  // `done` of `total`
  kError,   // the box lists sets left alone
};

struct TaskbarProgress {
  TaskbarState state = TaskbarState::kNone;
  std::int32_t done = 0;
  std::int32_t total = 0;
  bool operator==(const TaskbarProgress&) const = default;
};

}  // namespace fenmarrow
