/*
 * Turns loaded counting settings into sentences for the user: the extra extensions counted, and
 * why a settings file was set aside, with its line and detail. Templates come from the texts table
 * in the asked language and are completed by Fill. SettingsNoteText and SettingsBoxText always
 * speak Chinese. The note shows the problem instead of the extensions, while the box shows both as
 * separate paragraphs.
 */
#include "app/settings/settings_texts.h"

#include <string_view>
#include <vector>

#include "app/window/window_texts.h"
#include "text/utf8.h"

namespace fenmarrow {
namespace {

// Chinese writes extensions in capitals, as Explorer's type column does;
// English as they are typed on a command line.
std::u16string Joined(const std::vector<std::string>& extensions, Language language) {
  const bool chinese = language == Language::kChinese;
  std::u16string text;
  for (const std::string& extension : extensions) {
    // A separator goes before every extension but the first: {"heic", "avif"} becomes "HEIC、AVIF"
    // in Chinese and "heic avif" in English.
    if (!text.empty()) text += chinese ? u"、" : u" ";
    for (const char c : extension) {
      // Each char becomes one UTF-16 unit. Only a–z is raised, and only in Chinese: "cr3" becomes
      // "CR3".
      text += static_cast<char16_t>(chinese && c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
  }
  return text;
}

Say FaultText(SettingsFault fault) {
  switch (fault) {
    case SettingsFault::kUnreadable:
      return Say::kSettingsUnreadable;
    case SettingsFault::kNotUtf8:
      return Say::kSettingsNotUtf8;
    case SettingsFault::kNotASetting:
      return Say::kSettingsNotASetting;
    case SettingsFault::kUnknownKey:
      return Say::kSettingsUnknownKey;
    case SettingsFault::kNotAnExtension:
      return Say::kSettingsNotAnExtension;
    case SettingsFault::kBothKinds:
      return Say::kSettingsBothKinds;
  }
  // Reached only for a value outside the named faults.
  return Say::kSettingsUnreadable;
}

}  // namespace

std::u16string ExtraFormatsText(const CountingRule& rule, Language language) {
  std::u16string kinds;
  if (!rule.extra_pictures.empty()) {
    kinds = Fill(Text(Say::kExtraPictures).In(language), {Joined(rule.extra_pictures, language)});
  }
  if (!rule.extra_videos.empty()) {
    // The videos clause follows the pictures clause with a language-specific separator. When there
    // are no extra pictures, videos stand alone with no separator.
    if (!kinds.empty()) kinds += language == Language::kChinese ? u"；" : u"; ";
    kinds += Fill(Text(Say::kExtraVideos).In(language), {Joined(rule.extra_videos, language)});
  }
  // The default rule, with no extras at all, yields u"" so callers can tell there is nothing to
  // say.
  if (kinds.empty()) return u"";
  return Fill(Text(Say::kExtraFormats).In(language), {kinds});
}

std::u16string SettingsProblemText(const FilePath& file, const SettingsProblem& problem,
                                   Language language) {
  const std::u16string why =
      Fill(Text(FaultText(problem.fault)).In(language), {Utf8ToUtf16Lenient(problem.detail)});
  // A line of zero or less means no line is known, so the template without a line number is used.
  if (problem.line <= 0) {
    return Fill(Text(Say::kSettingsSetAside).In(language), {file.ForDisplay(), why});
  }
  return Fill(Text(Say::kSettingsSetAsideAtLine).In(language),
              {file.ForDisplay(), DecimalText(problem.line), why});
}

std::u16string SettingsNoteText(const LoadedSettings& loaded) {
  // Both a problem and a file are needed. A problem without a known file falls through to the
  // extensions text.
  if (loaded.settings.problem && loaded.file) {
    return SettingsProblemText(*loaded.file, *loaded.settings.problem, Language::kChinese);
  }
  return ExtraFormatsText(loaded.settings.rule, Language::kChinese);
}

std::u16string SettingsBoxText(const LoadedSettings& loaded) {
  std::u16string text;
  if (loaded.settings.problem && loaded.file) {
    text +=
        u"\n\n" + SettingsProblemText(*loaded.file, *loaded.settings.problem, Language::kChinese);
  }
  if (const std::u16string extra = ExtraFormatsText(loaded.settings.rule, Language::kChinese);
      !extra.empty()) {
    // In the box the extensions sentence ends with "。", which ExtraFormatsText itself leaves off.
    text += u"\n\n" + extra + u"。";
  }
  return text;
}

}  // namespace fenmarrow
