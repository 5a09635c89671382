// Runs a verb of Explorer's menu on a folder as Explorer does, through
// ShellExecuteExW, for the end-to-end test of the menu under Wine.
// Usage: shell_verb.exe VERB FOLDER [CLASS] — exit 0 once the shell started
// the command, else 1 with the error. With CLASS (as "Directory") the verb
// is looked up under that class, as Explorer's menu does for a folder's
// item; Wine 8 otherwise opens any folder in its own explorer.exe,
// whatever the verb.
#include <windows.h>
// After windows.h:
#include <shellapi.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: shell_verb VERB FOLDER [CLASS]\n");
    return 2;
  }
  // COM may serve the shell's lookups; the documentation asks for it.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = argv[1];
  info.lpFile = argv[2];
  info.nShow = SW_SHOWNORMAL;
  if (argc == 4) {
    info.fMask |= SEE_MASK_CLASSNAME;
    info.lpClass = argv[3];
  }
  if (!ShellExecuteExW(&info)) {
    std::fprintf(stderr, "ShellExecuteExW failed: %lu\n", GetLastError());
    if (SUCCEEDED(com)) CoUninitialize();
    return 1;
  }
  // hProcess is null when the shell started nothing new (DDE); a process
  // handle is only closed here, not waited for: the window stays open.
  if (info.hProcess != nullptr) CloseHandle(info.hProcess);
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}
