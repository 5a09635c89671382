#include <windows.h>
// After windows.h:
#include <commctrl.h>

#include <iterator>
#include <optional>
#include <string_view>

#include "app/win/ask_box_win.h"
#include "app/window/box_log.h"
#include "app/window/reasons.h"
#include "fsquery/win_path.h"

namespace fenmarrow {
namespace {

// The buttons' ids: past IDCANCEL and the other common ids, which a task
// dialog may also return.
constexpr int kYesId = 1001;
constexpr int kNoId = 1002;
constexpr int kPreviewId = 1003;

using TaskDialogIndirectCall = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// TaskDialogIndirect, which only comctl32 version 6 exports: looked up, never
// linked, so that the program still loads where version 5 is all there is.
TaskDialogIndirectCall FindTaskDialog() {
  HMODULE comctl32 = GetModuleHandleW(L"comctl32.dll");
  if (comctl32 == nullptr) return nullptr;
  return reinterpret_cast<TaskDialogIndirectCall>(
      reinterpret_cast<void (*)()>(GetProcAddress(comctl32, "TaskDialogIndirect")));
}

// The answer of the task dialog; nullopt when it could not be shown.
std::optional<AskAnswer> AskWithTaskDialog(HWND owner, const std::wstring& text,
                                           const std::wstring& caption) {
  const TaskDialogIndirectCall task_dialog = FindTaskDialog();
  if (task_dialog == nullptr) return std::nullopt;
  const std::wstring yes = Wide(kAskYesLabel);
  const std::wstring no = Wide(kAskNoLabel);
  const std::wstring preview = Wide(kAskPreviewLabel);
  const TASKDIALOG_BUTTON buttons[] = {
      {kYesId, yes.c_str()}, {kNoId, no.c_str()}, {kPreviewId, preview.c_str()}};
  TASKDIALOGCONFIG config = {};
  config.cbSize = sizeof(config);
  config.hwndParent = owner;
  // Esc, Alt+F4 and the close button answer as 否 does.
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.pszWindowTitle = caption.c_str();
  config.pszMainIcon = TD_WARNING_ICON;
  config.pszContent = text.c_str();
  config.cButtons = static_cast<UINT>(std::size(buttons));
  config.pButtons = buttons;
  config.nDefaultButton = kNoId;  // what Enter does unless the user moves on
  int pressed = 0;
  // E_OUTOFMEMORY, E_INVALIDARG, E_FAIL: no dialog was shown; the plain box
  // asks instead.
  if (FAILED(task_dialog(&config, &pressed, nullptr, nullptr))) return std::nullopt;
  switch (pressed) {
    case kYesId:
      return AskAnswer::kYes;
    case kPreviewId:
      return AskAnswer::kPreview;
    default:  // kNoId, IDCANCEL
      return AskAnswer::kNo;
  }
}

AskAnswer AskWithMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption) {
  const std::wstring asked = text + L"\n\n" + Wide(Text(Say::kAskPreviewHint).chinese);
  // Yes and No only: a third button would be Cancel, which Esc presses too,
  // and Esc must neither rename nor open anything. Without a Cancel button
  // Esc does nothing; the text says how to reach the preview instead.
  switch (MessageBoxW(owner, asked.c_str(), caption.c_str(),
                      MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_TASKMODAL)) {
    case IDYES:
      return AskAnswer::kYes;
    default:  // IDNO, or 0 when no box could be shown: nothing is renamed
      return AskAnswer::kNo;
  }
}

}  // namespace

AskAnswer AskBox(void* owner, const std::u16string& text, const std::u16string& caption) {
  LogBox(text, caption);
  const HWND window = static_cast<HWND>(owner);
  const std::wstring wide_text = Wide(text);
  const std::wstring wide_caption = Wide(caption);
  std::optional<AskAnswer> answer = AskWithTaskDialog(window, wide_text, wide_caption);
  if (!answer) answer = AskWithMessageBox(window, wide_text, wide_caption);
  LogAnswer(*answer);
  return *answer;
}

}  // namespace fenmarrow
