// The groups of formats the "计数设置…" dialog offers, each a checkbox, and
// how checking one changes a counting rule. Extensions a user wrote into the
// file by hand, outside every group, are kept whatever is checked.
#pragma once

#include <span>
#include <string_view>

#include "app/window/reasons.h"
#include "fsquery/scan_set.h"

namespace fenmarrow {

struct FormatGroup {
  Say label;    // the checkbox's text, from the texts table
  bool videos;  // counted as videos, not pictures
  std::span<const std::string_view> extensions;
};

// HEIC/HEIF, AVIF, JPEG XL, JFIF, camera RAW, then the videos phones and
// camcorders make, in the dialog's order.
std::span<const FormatGroup> FormatGroups();

// Whether the rule counts every extension of the group.
// ({{"heic", "heif"}, {}}, HEIC/HEIF) → true; ({{"heic"}, {}}, HEIC/HEIF) → false.
bool CountsGroup(const CountingRule& rule, const FormatGroup& group);

// The rule with the group's extensions counted (`on`) or not, every other
// extension kept in its place. ({{"x3f"}, {}}, AVIF, true) → {{"x3f", "avif"}, {}}.
CountingRule WithGroup(CountingRule rule, const FormatGroup& group, bool on);

}  // namespace fenmarrow
