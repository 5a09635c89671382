// The language of the user, which the command line speaks: Chinese for a
// user whose language is Chinese, English for everyone else. Neither Qt nor
// windows.h here.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/window/reasons.h"

namespace fenmarrow {

// The user's language as the platform tells it: on Windows the user's UI
// language (GetUserDefaultUILanguage), which follows the display language
// and not the code page; on Linux the locale of messages (LC_ALL, else
// LC_MESSAGES, else LANG).
Language UserLanguage();

// The Windows rule: a language id whose primary language is Chinese.
// 0x0804 (zh-CN) → kChinese; 0x0C04 (zh-HK) → kChinese; 0x0409 (en-US) →
// kEnglish.
Language LanguageOfLangId(std::uint16_t lang_id);

// The Linux rule: the first of the variables that is set and not empty
// names the locale, and "zh…" is Chinese. ("", "zh_CN.UTF-8", "C") →
// kChinese; ("C", "zh_CN.UTF-8", "") → kEnglish; (nullptr, nullptr, nullptr)
// → kEnglish.
Language LanguageOfLocale(const char* lc_all, const char* lc_messages, const char* lang);

}  // namespace fenmarrow
