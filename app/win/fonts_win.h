// The Windows window's fonts: the faces it asks for by name, made at the
// window's DPI, and a button font that shows "执行" on a Western Windows
// without leaning on font linking. Windows files only; no windows.h here (a
// font is a void*, an HFONT).
#pragma once

#include <string_view>

#include "text/scoped_handle.h"

namespace fenmarrow {

// A GDI font, deleted with DeleteObject.
struct FontTraits {
  static void* InvalidValue() { return nullptr; }
  static bool IsValid(void* font) { return font != nullptr; }
  static bool Free(void* font);
};
using ScopedFont = ScopedGeneric<void*, FontTraits>;

// Whether a face of that name is installed. u"Microsoft YaHei" on a Chinese
// Windows → true; u"" or a name of LF_FACESIZE units or more → false.
bool FaceInstalled(std::u16string_view face);

// A label's font: `pixels` high (the character height), of `weight`
// (FW_BOLD, FW_NORMAL), in `face`, which the font mapper chooses when it is
// u"". Null when the system makes none.
ScopedFont MakeLabelFont(int pixels, long weight, std::u16string_view face);

// The system's message font at `dpi`. A Western Windows names a face without
// Chinese (Segoe UI, Tahoma) and counts on font linking to borrow the
// characters from another face; where the button's texts are not in the
// face itself, `chinese_face` is asked for by name, at the same size and
// weight, so that "执行" never depends on that borrowing. Null when the
// system names no message font.
ScopedFont MakeButtonFont(int dpi, std::u16string_view chinese_face);

}  // namespace fenmarrow
