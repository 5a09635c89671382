// What the program says about the settings file, in the language asked for:
// the extra formats a pass counted, and why a file was set aside. The
// preview and the box speak Chinese; the command line the user's language.
#pragma once

#include <string>

#include "app/settings/counting_settings.h"
#include "app/window/reasons.h"

namespace fenmarrow {

// The extra formats a pass counted, said once; u"" for the default rule.
// ({{"heic", "avif"}, {"m4v"}}, kChinese) → u"另计格式：图片 HEIC、AVIF；视频 M4V";
// (…, kEnglish) → u"extra formats counted: pictures heic avif; videos m4v".
std::u16string ExtraFormatsText(const CountingRule& rule, Language language);

// Why a settings file was set aside, with the file and the line.
// (".../fenmarrow.ini", {kUnknownKey, 2, "extra_video"}, kChinese) →
// u"设置文件 .../fenmarrow.ini 第 2 行无法读取（未知的设置“extra_video”），
//   这次按默认规则计数，文件未改动。"
std::u16string SettingsProblemText(const FilePath& file, const SettingsProblem& problem,
                                   Language language);

// The settings' note for the preview's status: the file set aside, or the
// extra formats counted; u"" for the default rule.
std::u16string SettingsNoteText(const LoadedSettings& loaded);

// What the box adds after a pass: a set-aside file and the extra formats
// counted, each a paragraph of its own; u"" for the default rule.
std::u16string SettingsBoxText(const LoadedSettings& loaded);

}  // namespace fenmarrow
