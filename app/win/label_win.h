// The Windows window's labels: text drawn in the system's colours for a
// button's face, so that it stays readable in a high-contrast theme, with
// a font and a format of the window's choosing. Windows files only; no
// windows.h here (an instance is a void*, a font an HFONT).
#pragma once

namespace fenmarrow {

// The window class of a label, registered by RegisterLabelClass.
inline constexpr wchar_t kLabelClass[] = L"FenmarrowLabel";

// How a label draws its text: its font (null: the system's) and
// DrawTextW's format. Handed to CreateWindowExW as the label's creation
// data; lives as long as the label, and a change shows at the next paint.
// {title font, DT_CENTER | DT_VCENTER | DT_SINGLELINE} → a centred title.
struct LabelStyle {
  void* font = nullptr;
  unsigned format = 0;
};

// Registers kLabelClass in `instance`; false when the system refuses.
bool RegisterLabelClass(void* instance);

}  // namespace fenmarrow
