#include <windows.h>

#include "text/scoped_handle.h"

namespace fenmarrow {

bool HandleTraits::Free(void* handle) { return CloseHandle(handle) != FALSE; }

}  // namespace fenmarrow
