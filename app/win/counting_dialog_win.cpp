/*
 * Builds the counting dialog in memory and runs it modally: a static intro, one checkbox per
 * format group, and OK and Cancel buttons. DialogProc reads the rule from a DialogState whose
 * address arrives as the init parameter and is kept in DWLP_USER, checks the boxes from it, and on
 * OK folds every box back into it. Checkbox ids run from kFirstGroupId in the order of
 * FormatGroups(), both when building and when reading, so that order must match in both.
 * EditCountingSettings loads the settings, asks, saves only a changed rule and rereads the file to
 * report a problem.
 */
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/settings/counting_settings.h"
#include "app/settings/format_groups.h"
#include "app/settings/settings_texts.h"
#include "app/win/box_win.h"
#include "app/win/counting_dialog_win.h"
#include "app/window/reasons.h"
#include "fsquery/win_path.h"

namespace fenmarrow {
namespace {

constexpr int kFirstGroupId = 100;
constexpr short kWidth = 230;  // dialog units
constexpr short kMargin = 7;
constexpr short kRowHeight = 14;

// The caption of each box the settings item shows.
std::u16string Title() { return std::u16string(Text(Say::kCountingTitle).chinese); }

// A dialog template built in memory (DLGTEMPLATE and its items, each
// DWORD-aligned), so that the dialog scales with the system's font and the
// monitor's DPI as every dialog does.
class DialogTemplate {
 public:
  // items must equal the number of AddItem calls that follow, since the system creates that many
  // controls.
  DialogTemplate(const std::wstring& title, short width, short height, int items) {
    AddDword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER);
    AddDword(0);  // extended style
    Add(static_cast<WORD>(items));
    Add(0);  // x, y: DS_CENTER places it
    Add(0);
    Add(static_cast<WORD>(width));
    Add(static_cast<WORD>(height));
    Add(0);  // no menu
    Add(0);  // the standard class
    AddText(title);
    // The point size and face come after the title because DS_SETFONT is set.
    Add(9);  // points
    AddText(L"Microsoft YaHei");
  }

  void AddItem(DWORD style, short x, short y, short width, short height, int id, WORD class_atom,
               const std::wstring& text) {
    while (words_.size() % 2 != 0) words_.push_back(0);  // DWORD alignment
    AddDword(WS_CHILD | WS_VISIBLE | style);
    AddDword(0);
    Add(static_cast<WORD>(x));
    Add(static_cast<WORD>(y));
    Add(static_cast<WORD>(width));
    Add(static_cast<WORD>(height));
    // A static's id of -1 becomes 0xFFFF.
    Add(static_cast<WORD>(id));
    Add(0xFFFF);  // a predefined class, by its atom
    Add(class_atom);
    AddText(text);
    Add(0);  // no creation data
  }

  // Valid only while the template lives and no item is added, since adding may move the vector's
  // storage.
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Add(WORD word) { words_.push_back(word); }
  void AddDword(DWORD value) {
    Add(LOWORD(value));
    Add(HIWORD(value));
  }
  void AddText(const std::wstring& text) {
    words_.insert(words_.end(), text.begin(), text.end());
    Add(0);
  }

  std::vector<WORD> words_;
};

constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kStaticAtom = 0x0082;

struct DialogState {
  CountingRule rule;
};

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      // Keeps the state's address so that WM_COMMAND can write the chosen rule back.
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      const auto& state = *reinterpret_cast<const DialogState*>(lparam);
      int id = kFirstGroupId;
      for (const FormatGroup& group : FormatGroups()) {
        CheckDlgButton(dialog, id++, CountsGroup(state.rule, group) ? BST_CHECKED : BST_UNCHECKED);
      }
      return TRUE;  // the focus goes to the first control
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        auto& state = *reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
        int id = kFirstGroupId;
        for (const FormatGroup& group : FormatGroups()) {
          // Each group's box is folded into the rule in turn, in the same id order as at
          // WM_INITDIALOG.
          state.rule =
              WithGroup(state.rule, group, IsDlgButtonChecked(dialog, id++) == BST_CHECKED);
        }
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {  // the button, Esc and the close box
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

std::optional<CountingRule> AskCountingRule(void* owner, const CountingRule& rule) {
  const std::span<const FormatGroup> groups = FormatGroups();
  const short rows = static_cast<short>(groups.size());
  // With three groups, say: buttons_y = 7 + 14 + 42 + 6 = 69, and the height is 69 + 14 + 7 = 90
  // dialog units.
  const short buttons_y = static_cast<short>(kMargin + 14 + rows * kRowHeight + 6);
  const short height = static_cast<short>(buttons_y + 14 + kMargin);
  DialogTemplate dialog(Wide(Text(Say::kCountingTitle).chinese), kWidth, height, 1 + rows + 2);
  dialog.AddItem(SS_LEFT, kMargin, kMargin, kWidth - 2 * kMargin, 10, -1, kStaticAtom,
                 Wide(Text(Say::kCountingIntro).chinese));
  short y = kMargin + 14;
  int id = kFirstGroupId;
  for (const FormatGroup& group : groups) {
    dialog.AddItem(BS_AUTOCHECKBOX | WS_TABSTOP, kMargin, y, kWidth - 2 * kMargin, 12, id++,
                   kButtonAtom, Wide(Text(group.label).chinese));
    y = static_cast<short>(y + kRowHeight);
  }
  // Two 50-unit buttons at the right: OK at 230 - 7 - 100 - 4 = 119 ends at 169, 4 units before
  // Cancel at 173.
  dialog.AddItem(BS_DEFPUSHBUTTON | WS_TABSTOP, kWidth - kMargin - 2 * 50 - 4, buttons_y, 50, 14,
                 IDOK, kButtonAtom, Wide(Text(Say::kCountingOk).chinese));
  dialog.AddItem(BS_PUSHBUTTON | WS_TABSTOP, kWidth - kMargin - 50, buttons_y, 50, 14, IDCANCEL,
                 kButtonAtom, Wide(Text(Say::kCountingCancel).chinese));
  DialogState state{rule};
  // -1: the dialog could not be made; 0: no owner. Neither changes anything.
  const INT_PTR answer =
      DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), static_cast<HWND>(owner),
                              DialogProc, reinterpret_cast<LPARAM>(&state));
  if (answer != IDOK) return std::nullopt;
  return state.rule;
}

void EditCountingSettings(void* owner) {
  const LoadedSettings loaded = LoadCountingSettings();
  // With no settings file to write, nothing is asked.
  if (!loaded.file) {
    ShowBox(std::u16string(Text(Say::kCountingNoPlace).chinese), Title());
    return;
  }
  // A file set aside is edited from the default rule; its other lines stay.
  const std::optional<CountingRule> chosen = AskCountingRule(owner, loaded.settings.rule);
  // A cancelled dialog or an unchanged rule writes nothing.
  if (!chosen || *chosen == loaded.settings.rule) return;
  if (!SaveCountingRule(*loaded.file, *chosen)) {
    ShowBox(Fill(Text(Say::kCountingNotSaved).chinese, {loaded.file->ForDisplay()}), Title());
    return;
  }
  // Reread after saving, so that a file that still does not parse as settings is reported.
  const CountingSettings now = ReadCountingSettings(*loaded.file);
  if (now.problem) {
    ShowBox(SettingsProblemText(*loaded.file, *now.problem, Language::kChinese), Title());
  }
}

}  // namespace fenmarrow
