#include <gtest/gtest.h>

#include <string>

#include "text/case_fold.h"
#include "text/codepage.h"
#include "text/natural_order.h"
#include "text/utf8.h"

namespace fenmarrow {
namespace {

// 专辑, written as code page 936 bytes.
const char kZhuanJi[] = "\xD7\xA8\xBC\xAD";

TEST(Codepage, ExactConversionTellsWhatCodePage936CannotHold) {
  static const struct {
    std::u16string units;
    const char* gbk;  // nullptr: not representable
  } kCases[] = {
      {u"Summer", "Summer"},
      {u"\x4E13\x8F91", kZhuanJi},            // 专辑
      {u"\x89C6\x9891", "\xCA\xD3\xC6\xB5"},  // 视频
      {u"\x20AC", "\x80"},                    // €, a single byte in this code page
      {u"\xD55C", nullptr},                   // Hangul 한
      {u"\xD83D\xDE00", nullptr},             // an emoji
      {u"\xD800", nullptr},                   // a lone surrogate
  };
  for (const auto& c : kCases) {
    const auto narrow = Utf16ToCp936(c.units, Conversion::kExact);
    if (c.gbk == nullptr) {
      EXPECT_FALSE(narrow.has_value());
      const auto lenient = Utf16ToCp936(c.units, Conversion::kLenient);
      ASSERT_TRUE(lenient.has_value());
      EXPECT_NE(lenient->find('?'), std::string::npos);
    } else {
      ASSERT_TRUE(narrow.has_value());
      EXPECT_EQ(*narrow, c.gbk);
      EXPECT_EQ(Cp936ToUtf16(c.gbk, Conversion::kExact), c.units);
    }
  }
  // Bytes that are no code page 936 text: a lead byte cut off, or an
  // undefined pair.
  for (const char* bytes : {"A\x81", "\xFF\xFF"}) {
    EXPECT_FALSE(Cp936ToUtf16(bytes, Conversion::kExact).has_value()) << bytes;
    EXPECT_TRUE(Cp936ToUtf16(bytes, Conversion::kLenient).has_value()) << bytes;
  }
}

TEST(Codepage, EveryDoubleByteCharacterRoundTrips) {
  int valid = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string bytes = {static_cast<char>(lead), static_cast<char>(trail)};
      const auto wide = Cp936ToUtf16(bytes, Conversion::kExact);
      if (!wide) continue;
      ++valid;
      ASSERT_EQ(wide->size(), 1u) << std::hex << lead << trail;
      ASSERT_EQ(Utf16ToCp936(*wide, Conversion::kExact), bytes) << std::hex << lead << trail;
    }
  }
  // GBK defines about 21800 characters; the user-defined areas vary by
  // platform.
  EXPECT_GT(valid, 21700);
}

TEST(Utf8, StrictInBothDirections) {
  static const struct {
    std::string utf8;
    std::u16string units;
    bool valid;
  } kCases[] = {
      {"abc", u"abc", true},
      {"\xE4\xB8\x93", u"\x4E13", true},
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00", true},
      {"\xC0\xAF", u"", false},      // overlong '/'
      {"\xED\xA0\x80", u"", false},  // an encoded surrogate
      {"\xE4\xB8", u"", false},      // cut short
      {"\xFF", u"", false},
      {"\xF4\x90\x80\x80", u"", false},  // above U+10FFFF
  };
  for (const auto& c : kCases) {
    const auto units = Utf8ToUtf16(c.utf8);
    EXPECT_EQ(units.has_value(), c.valid) << c.utf8;
    EXPECT_EQ(IsUtf8(c.utf8), c.valid) << c.utf8;
    if (c.valid) {
      EXPECT_EQ(*units, c.units);
      EXPECT_EQ(Utf16ToUtf8(c.units), c.utf8);
    }
  }
  EXPECT_FALSE(Utf16ToUtf8(u"\xDC00").has_value());
  EXPECT_FALSE(Utf16ToUtf8(u"a\xD800").has_value());
}

TEST(Utf8, LenientDecodingShowsEachBadByteOnce) {
  static const struct {
    std::string bytes;
    std::u16string shown;
    std::size_t first_sequence;  // Utf8SequenceLength
  } kCases[] = {
      {"", u"", 0},
      {"abc", u"abc", 1},
      {"\xE4\xB8\x93"
       "x",
       u"\x4E13"
       u"x",
       3},
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00", 4},
      {"a\xFF"
       "b",
       u"a\xFFFD"
       u"b",
       1},
      {"\xFF", u"\xFFFD", 0},
      // A sequence cut short is two bad bytes, and what follows still reads.
      {"\xE4\xB8z", u"\xFFFD\xFFFDz", 0},
      {"\xC0\xAF", u"\xFFFD\xFFFD", 0},            // overlong
      {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD", 0},  // an encoded surrogate
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Utf8ToUtf16Lenient(c.bytes), c.shown) << c.bytes;
    EXPECT_EQ(Utf16LengthOfUtf8(c.bytes), c.shown.size()) << c.bytes;
    EXPECT_EQ(Utf8SequenceLength(c.bytes), c.first_sequence) << c.bytes;
  }
}

TEST(CaseFold, UnitsFoldAsFileSystemsIgnoringCaseFoldThem) {
  static const struct {
    char16_t unit;
    char16_t upper;
  } kCases[] = {
      {u'a', u'A'},           {u'z', u'Z'}, {u'A', u'A'}, {u'1', u'1'}, {u'\xE9', u'\xC9'},  // é
      {u'\xFF', u'\x178'},                                                                   // ÿ
      {u'\xDF', u'\xDF'},      // ß has no one-unit upper case
      {u'\x101', u'\x100'},    // ā, in a run of pairs
      {u'\x102', u'\x102'},    // Ă, between two of them
      {u'\x3C2', u'\x3A3'},    // final sigma
      {u'\x3B1', u'\x391'},    // α
      {u'\x436', u'\x416'},    // ж
      {u'\x561', u'\x531'},    // Armenian ա
      {u'\x1F80', u'\x1F88'},  // Greek with a subscript: the simple mapping
      {u'\xFF41', u'\xFF21'},  // full-width ａ
      {u'\x4E13', u'\x4E13'},  // 专
      {u'\xD83D', u'\xD83D'},  // a surrogate
      {u'\xFFFF', u'\xFFFF'},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(SimpleUpperCase(c.unit), c.upper) << std::hex << int(c.unit);
  }
  EXPECT_EQ(UpperCaseForNames(u"Summer [1p-0 b] \xFF50\xFF48\xFF4F\xFF54\xFF4F \x436"),
            u"SUMMER [1P-0 B] \xFF30\xFF28\xFF2F\xFF34\xFF2F \x416");
  EXPECT_EQ(UpperCaseForNames(u""), u"");
}

TEST(NaturalOrder, NumbersByValueLettersInEitherCase) {
  static const struct {
    std::u16string_view a, b;
    int order;  // NaturalCompare(a, b)
  } kCases[] = {
      {u"Set 2", u"Set 10", -1},
      {u"Set 10", u"Set 2", 1},
      {u"Set 9", u"set 10", -1},  // case ignored before the numbers decide
      {u"apple", u"Banana", -1},  // not the units' order, where "B" < "a"
      {u"Banana", u"apple", 1},
      {u"a", u"A", 1},  // equal to the eye: the units decide
      {u"A", u"a", -1},
      {u"img007", u"img7", -1},  // equal values: the units decide ("0" < "7")
      {u"img007", u"img8", -1},  // leading zeros do not make a number larger
      {u"x0", u"x00", -1},
      {u"99999999999999999999999", u"100000000000000000000000", -1},  // beyond 64 bits
      {u"2020-1-5", u"2020-01-10", -1},
      {u"Trip", u"Trip 2", -1},  // a prefix first
      {u"1", u"a", -1},          // digits before letters
      {u"\x7B2C\xFF12\x96C6",
       u"\x7B2C"
       u"10\x96C6",
       -1},                        // 第２集 before 第10集 (full-width 2)
      {u"\xFF41", u"\xFF22", -1},  // full-width ａ before Ｂ
      {u"", u"a", -1},
      {u"same", u"same", 0},
  };
  for (const auto& c : kCases) {
    const std::string shown = Utf16ToUtf8(c.a).value_or("?");
    EXPECT_EQ(NaturalCompare(c.a, c.b), c.order) << shown;
    EXPECT_EQ(NaturalCompare(c.b, c.a), -c.order) << shown;
  }
}

}  // namespace
}  // namespace fenmarrow
