/*
 * Linux versions: no monitor handle and no DPI, since Qt scales.
 */
#include "app/window/monitor_dpi.h"

namespace fenmarrow {

int MonitorDpi(std::uintptr_t) { return 0; }

std::uintptr_t PrimaryMonitor() { return 0; }

}  // namespace fenmarrow
