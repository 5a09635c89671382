#include <windows.h>
// After windows.h:
#include <shobjidl.h>

#include "app/win/taskbar_win.h"

namespace fenmarrow {

TaskbarButton::~TaskbarButton() {
  if (list_ != nullptr) static_cast<ITaskbarList3*>(list_)->Release();
}

void TaskbarButton::Show(const TaskbarProgress& progress) {
  if (!tried_) {
    tried_ = true;
    ITaskbarList3* list = nullptr;
    // REGDB_E_CLASSNOTREG or E_NOINTERFACE where the system has no such
    // taskbar; a failed HrInit (no Explorer) likewise: then nothing is shown.
    if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ITaskbarList3, reinterpret_cast<void**>(&list)))) {
      if (SUCCEEDED(list->HrInit())) {
        list_ = list;
      } else {
        list->Release();
      }
    }
  }
  if (list_ == nullptr) return;
  auto* list = static_cast<ITaskbarList3*>(list_);
  const HWND window = static_cast<HWND>(window_);
  // Each call fails only while the button is not there (the window hidden,
  // Explorer restarting): the next state shown sets it again.
  switch (progress.state) {
    case TaskbarState::kNone:
      list->SetProgressState(window, TBPF_NOPROGRESS);
      return;
    case TaskbarState::kNormal:
      list->SetProgressState(window, TBPF_NORMAL);
      break;
    case TaskbarState::kError:
      list->SetProgressState(window, TBPF_ERROR);
      break;
  }
  if (progress.total > 0) {
    list->SetProgressValue(window, static_cast<ULONGLONG>(progress.done),
                           static_cast<ULONGLONG>(progress.total));
  }
}

}  // namespace fenmarrow
