/*
 * Maps a Windows language id or the locale variables onto the program's two languages; whatever is
 * not recognized as Chinese is English.
 */
#include "app/start/user_language.h"

namespace fenmarrow {

Language LanguageOfLangId(std::uint16_t lang_id) {
  constexpr std::uint16_t kPrimaryMask = 0x03FF;  // PRIMARYLANGID
  constexpr std::uint16_t kChinese = 0x04;        // LANG_CHINESE
  // 0x0C04 & 0x03FF is 0x004, so every Chinese sublanguage matches.
  return (lang_id & kPrimaryMask) == kChinese ? Language::kChinese : Language::kEnglish;
}

Language LanguageOfLocale(const char* lc_all, const char* lc_messages, const char* lang) {
  for (const char* value : {lc_all, lc_messages, lang}) {
    if (value == nullptr || *value == '\0') continue;
    return std::string_view(value).starts_with("zh") ? Language::kChinese : Language::kEnglish;
  }
  return Language::kEnglish;
}

}  // namespace fenmarrow
