#include <windows.h>

#include "test_support/known_difference.h"

namespace fenmarrow::test {

bool RunningUnderWine() {
  // Only Wine's ntdll exports this; real Windows has no such entry.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace fenmarrow::test
