/*
 * Makes the Windows window's GDI fonts and checks which faces are installed. FaceInstalled
 * enumerates the screen's font families by name, and MakeLabelFont fills a LOGFONTW by hand.
 * MakeButtonFont starts from the message font at a DPI and asks FontCovers whether that face
 * itself has glyphs for the button's Chinese characters. Only when it lacks them does it make a
 * font of the same size and weight in the named Chinese face. Every font made here is owned by a
 * ScopedFont, whose FontTraits::Free deletes it with DeleteObject.
 */
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "app/win/dpi_win.h"
#include "app/win/fonts_win.h"
#include "fsquery/win_path.h"

namespace fenmarrow {
namespace {

// Every character the button shows that is not a digit, "/" or a space:
// "执行" and the progress "已处理 12/120".
constexpr std::u16string_view kButtonCharacters = u"执行已处理";

// Whether `font` itself has a glyph for every character of `text`.
bool FontCovers(HFONT font, std::u16string_view text) {
  HDC screen = GetDC(nullptr);
  // Without a screen DC nothing can be measured, and true keeps the system's font rather than
  // switching faces on no evidence.
  if (screen == nullptr) return true;  // unknown: keep the system's choice
  HGDIOBJ old_font = SelectObject(screen, font);
  const std::wstring wide = Wide(text);
  std::wstring glyphs(wide.size(), L'\0');
  const DWORD done =
      GetGlyphIndicesW(screen, wide.c_str(), static_cast<int>(wide.size()),
                       reinterpret_cast<WORD*>(glyphs.data()), GGI_MARK_NONEXISTING_GLYPHS);
  SelectObject(screen, old_font);
  ReleaseDC(nullptr, screen);
  if (done == GDI_ERROR) return true;
  // With GGI_MARK_NONEXISTING_GLYPHS a missing glyph comes back as index 0xFFFF; each WORD result
  // sits in one wchar_t of `glyphs`.
  return glyphs.find(static_cast<wchar_t>(0xFFFF)) == std::wstring::npos;
}

}  // namespace

bool FontTraits::Free(void* font) { return DeleteObject(static_cast<HFONT>(font)) != FALSE; }

bool FaceInstalled(std::u16string_view face) {
  // The name must leave room for its terminator in lfFaceName; the zeroed LOGFONTW supplies that
  // terminator.
  if (face.empty() || face.size() >= LF_FACESIZE) return false;
  LOGFONTW query = {};
  query.lfCharSet = DEFAULT_CHARSET;
  for (std::size_t i = 0; i < face.size(); ++i) query.lfFaceName[i] = face[i];
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return false;
  bool found = false;
  EnumFontFamiliesExW(
      screen, &query,
      [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found_flag) -> int {
        *reinterpret_cast<bool*>(found_flag) = true;
        // Returning 0 stops the enumeration after the first match.
        return 0;  // one is enough
      },
      reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

ScopedFont MakeLabelFont(int pixels, long weight, std::u16string_view face) {
  LOGFONTW font = {};
  // A negative height asks for the character height, not the cell height: pixels 20 gives glyphs
  // 20 pixels tall, leading excluded.
  font.lfHeight = -pixels;
  font.lfWeight = weight;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfOutPrecision = OUT_DEFAULT_PRECIS;
  font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  font.lfQuality = PROOF_QUALITY;
  font.lfPitchAndFamily = DEFAULT_PITCH;
  // A long face name is cut to LF_FACESIZE - 1 units rather than refused, so the last unit stays
  // zero.
  const std::size_t length = face.size() < LF_FACESIZE - 1 ? face.size() : LF_FACESIZE - 1;
  for (std::size_t i = 0; i < length; ++i) font.lfFaceName[i] = face[i];
  return ScopedFont(CreateFontIndirectW(&font));
}

ScopedFont MakeButtonFont(int dpi, std::u16string_view chinese_face) {
  LOGFONTW font = {};
  if (!MessageFontAtDpi(dpi, font)) return ScopedFont();
  ScopedFont made(CreateFontIndirectW(&font));
  if (!made.is_valid() || chinese_face.empty() || chinese_face.size() >= LF_FACESIZE) return made;
  if (FontCovers(static_cast<HFONT>(made.get()), kButtonCharacters)) return made;
  // Clearing the old name keeps a shorter Chinese name from ending in the tail of the message
  // font's name; height and weight stay as they were.
  std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), L'\0');
  for (std::size_t i = 0; i < chinese_face.size(); ++i) font.lfFaceName[i] = chinese_face[i];
  ScopedFont chinese(CreateFontIndirectW(&font));
  // If the Chinese face cannot be made, the message font stays.
  return chinese.is_valid() ? std::move(chinese) : std::move(made);
}

}  // namespace fenmarrow
