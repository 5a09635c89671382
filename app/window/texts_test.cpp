// The program's texts read as a Chinese user's own: one word for each thing,
// full-width punctuation in Chinese sentences, and the user's language at
// the command line.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/window/reasons.h"
#include "app/start/user_language.h"
#include "test_support/app_window.h"

namespace fenmarrow {
namespace {

using test::Utf8;

bool IsHan(char16_t c) { return c >= 0x4E00 && c <= 0x9FFF; }

bool IsChinese(std::u16string_view text) {
  for (char16_t c : text) {
    if (IsHan(c)) return true;
  }
  return false;
}

TEST(Texts, EveryTextSaysWhereItIsShown) {
  for (const TextRow& row : EveryText()) {
    EXPECT_FALSE(row.situation.empty()) << Utf8(row.text);
  }
}

// Words the program no longer uses, with the one it says instead.
TEST(Texts, NoneOfTheDroppedWords) {
  static const struct {
    std::u16string_view dropped;
    std::u16string_view unless;  // a fixed phrase that holds it, or u""
    const char* instead;
  } kDropped[] = {
      {u"改名", u"", "重命名"},
      {u"原来的名称", u"", "原名"},
      {u"新的名称", u"", "新名称"},
      {u"处理", u"已处理 ", "执行 (a run); progress alone keeps 已处理"},
      {u"程序所在的文件夹", u"", "这个文件夹"},
      {u"替代名称", u"", "what the share shows, in plain words"},
      {u"已有标签", u"", "标签已是最新"},
      {u"撤消", u"", "撤销"},
      {u"目录", u"根目录", "文件夹"},
      {u"相片", u"", "图片"},
      {u"保留了原来", u"", "未能重命名, or 保留原名 for what is kept on purpose"},
  };
  for (const TextRow& row : EveryText()) {
    for (const auto& word : kDropped) {
      std::u16string text(row.text);
      if (!word.unless.empty()) {
        for (std::size_t at = text.find(word.unless); at != std::u16string::npos;
             at = text.find(word.unless)) {
          text.erase(at, word.unless.size());
        }
      }
      EXPECT_EQ(text.find(word.dropped), std::u16string::npos)
          << row.situation << ": \"" << Utf8(row.text) << "\" says " << Utf8(word.dropped)
          << "; say " << word.instead;
    }
    // 照片 only for what a camera keeps on its card.
    if (row.text.find(u"照片") != std::u16string_view::npos) {
      EXPECT_NE(row.situation.find("camera"), std::string_view::npos) << Utf8(row.text);
    }
  }
}

// Beside a Chinese character, punctuation is full-width: "，" not ",". The
// access keys of menu items keep Windows's own "(&U)".
TEST(Texts, ChineseSentencesTakeFullWidthPunctuation) {
  constexpr std::u16string_view kHalfWidth = u",.;:?!()";
  for (const TextRow& row : EveryText()) {
    if (!IsChinese(row.text)) continue;
    const std::u16string_view text = row.text;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (kHalfWidth.find(text[i]) == std::u16string_view::npos) continue;
      if (text.substr(i, 2) == u"(&") continue;
      if (text[i] == u')' && i >= 3 && text.substr(i - 3, 2) == u"(&") continue;
      const bool beside_han =
          (i > 0 && IsHan(text[i - 1])) || (i + 1 < text.size() && IsHan(text[i + 1]));
      EXPECT_FALSE(beside_han) << row.situation << ": \"" << Utf8(text) << "\" at " << i;
    }
    // A sentence ends in "。", never in a Western full stop.
    EXPECT_FALSE(text.ends_with(u".") || text.ends_with(u".\n")) << Utf8(text);
  }
}

// The preview's status is one line about 55 characters wide at 96 DPI: a
// refusal fits it whole, advice and all, and says nothing of renames, which
// the preview makes none of.
TEST(Texts, ARefusalFitsThePreviewsStatusLine) {
  for (const BaseRefusal why :
       {BaseRefusal::kSystemFolder, BaseRefusal::kUserHome, BaseRefusal::kSystemRoot,
        BaseRefusal::kInsideSystemFolder, BaseRefusal::kInArchive, BaseRefusal::kCameraCard,
        BaseRefusal::kHiddenFolder}) {
    const std::u16string line = RefusalLine(why);
    EXPECT_FALSE(line.empty()) << static_cast<int>(why);
    EXPECT_LE(line.size(), 40u) << Utf8(line);
    EXPECT_EQ(line.find(u'\n'), std::u16string::npos) << Utf8(line);
    EXPECT_EQ(line.find(u"重命名"), std::u16string::npos) << Utf8(line);
  }
}

TEST(Texts, FillPutsEachValueInItsPlace) {
  static const struct {
    std::u16string_view pattern;
    std::initializer_list<std::u16string_view> values;
    std::u16string_view filled;
  } kCases[] = {
      {u"已处理 {1}/{2}", {u"12", u"120"}, u"已处理 12/120"},
      {u"{2}：{1}", {u"a", u"b"}, u"b：a"},
      // A value that looks like a place stays as it is.
      {u"{1} → {2}", {u"{2}", u"x"}, u"{2} → x"},
      // A place without a value, and braces that are no place, are text.
      {u"{3} {x} {", {u"a"}, u"{3} {x} {"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Utf8(Fill(c.pattern, c.values)), Utf8(c.filled)) << Utf8(c.pattern);
  }
}

TEST(Texts, TheUsersLanguage) {
  static const struct {
    std::uint16_t lang_id;
    Language language;
  } kIds[] = {
      {0x0804, Language::kChinese},  // zh-CN
      {0x0404, Language::kChinese},  // zh-TW
      {0x0C04, Language::kChinese},  // zh-HK
      {0x1004, Language::kChinese},  // zh-SG
      {0x0409, Language::kEnglish},  // en-US
      {0x0411, Language::kEnglish},  // ja-JP
      {0x0407, Language::kEnglish},  // de-DE
  };
  for (const auto& c : kIds) {
    EXPECT_EQ(LanguageOfLangId(c.lang_id), c.language) << c.lang_id;
  }
  static const struct {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    Language language;
  } kLocales[] = {
      {nullptr, nullptr, "zh_CN.UTF-8", Language::kChinese},
      {nullptr, nullptr, "zh_TW.UTF-8", Language::kChinese},
      {nullptr, nullptr, "C", Language::kEnglish},
      {nullptr, nullptr, "C.UTF-8", Language::kEnglish},
      {nullptr, nullptr, "en_US.UTF-8", Language::kEnglish},
      {nullptr, nullptr, nullptr, Language::kEnglish},
      // LC_ALL over LC_MESSAGES over LANG; an empty one counts as unset.
      {"C", "zh_CN.UTF-8", "zh_CN.UTF-8", Language::kEnglish},
      {"", "zh_CN.UTF-8", "C", Language::kChinese},
      {"", "", "zh_CN.GB18030", Language::kChinese},
      {nullptr, "en_US.UTF-8", "zh_CN.UTF-8", Language::kEnglish},
      {"zh_CN.UTF-8", "C", "C", Language::kChinese},
  };
  for (const auto& c : kLocales) {
    EXPECT_EQ(LanguageOfLocale(c.lc_all, c.lc_messages, c.lang), c.language)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_messages ? c.lc_messages : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace fenmarrow
