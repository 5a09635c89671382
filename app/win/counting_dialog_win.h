// The "计数设置…" dialog of the system menu: a checkbox for each group of
// formats beyond the default rule, written to the settings file on 确定.
// Windows files only; no windows.h here (a window is a void*).
#pragma once

#include <optional>

#include "fsquery/scan_set.h"

namespace fenmarrow {

// Shows the dialog over `owner`, its boxes checked as `rule` counts, and
// returns the rule chosen; nullopt when it was cancelled or could not be
// shown. Extensions outside every group are kept as they were.
// ({{"heic", "heif"}, {}}), then AVIF checked and 确定 → {{"heic", "heif", "avif"}, {}}.
std::optional<CountingRule> AskCountingRule(void* owner, const CountingRule& rule);

// The system menu's item, and what it does: asks, then saves the rule into
// the settings file, keeping the lines of others; says in a box when the
// file cannot be written, or when it still cannot be read as settings.
void EditCountingSettings(void* owner);

}  // namespace fenmarrow
