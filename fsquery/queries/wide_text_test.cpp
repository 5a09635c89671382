#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "fsquery/queries/byte_ops.h"
#include "fsquery/queries/wide_text.h"
#include "test_support/temp_tree.h"

namespace fenmarrow {
namespace {

// Little-endian UTF-16 bytes of the given units.
WideText Units(std::u16string_view units) { return LittleEndianFromUnits(units); }

// 专辑 [中字] and its parts, written as code page 936 bytes.
const char kZhuanJi[] = "\xD7\xA8\xBC\xAD";                           // 专辑
const char kZhuanJiTagged[] = "\xD7\xA8\xBC\xAD [\xD6\xD0\xD7\xD6]";  // 专辑 [中字]

TEST(ByteBuffer, OperationsKeepTheirBounds) {
  EXPECT_EQ(ZeroBytes(3), ByteBuffer({0, 0, 0}));
  EXPECT_TRUE(ZeroBytes(0).empty());
  EXPECT_TRUE(ZeroBytes(-5).empty());
  const ByteBuffer abc = {'a', 'b', 'c'};
  EXPECT_EQ(LeadingBytes(abc, 2), ByteBuffer({'a', 'b'}));
  EXPECT_EQ(LeadingBytes(abc, 9), abc);
  EXPECT_TRUE(LeadingBytes(abc, 0).empty());
  EXPECT_TRUE(LeadingBytes(abc, -1).empty());
  EXPECT_EQ(ByteCount(abc), 3);
  EXPECT_EQ(ByteCount({}), 0);
  EXPECT_EQ(CopyBytes(abc.data() + 1, 2), ByteBuffer({'b', 'c'}));
  EXPECT_TRUE(CopyBytes(abc.data(), 0).empty());
  EXPECT_EQ(TextBytes("ab"), ByteBuffer({'a', 'b'}));
  EXPECT_EQ(TextFromBytes({'a', 0, 'b'}), "a");
  EXPECT_EQ(TextFromBytes({}), "");
  EXPECT_EQ(JoinBytes({'a'}, {'b', 'c'}), abc);
  EXPECT_TRUE(JoinBytes({}, {}).empty());
}

TEST(WideText, WideConversionsStopAtTheFirstZero) {
  EXPECT_EQ(WideToGbk(Units(u"AB\0C")), "AB");
  EXPECT_EQ(WideToGbk(Units(u"\x4E13\x8F91")), kZhuanJi);
  EXPECT_EQ(WideToGbk({}), "");
  // An odd trailing byte is completed by the zero unit added to end the text.
  EXPECT_EQ(WideToGbk({'A', 0, 'B'}), "AB");

  EXPECT_EQ(GbkToWide({'A', 'B'}), Units(std::u16string_view(u"AB\0", 3)));
  EXPECT_EQ(GbkToWide({'A', 0, 'B'}), Units(std::u16string_view(u"A\0", 2)));
  EXPECT_TRUE(GbkToWide({}).empty());
  EXPECT_TRUE(GbkToWide({0, 'A'}).empty());
}

TEST(WideText, CutAtWideNul) {
  static const struct {
    WideText input;
    bool append;
    WideText expected;
  } kCases[] = {
      {Units(std::u16string_view(u"AB\0C", 4)), false, Units(u"AB")},
      {Units(std::u16string_view(u"AB\0C", 4)), true, Units(std::u16string_view(u"AB\0", 3))},
      {Units(std::u16string_view(u"\0AB", 3)), false, {}},
      {{'A'}, false, {}},
      {{}, true, {}},
      {{'A', 0, 'B', 0, 'C'}, false, {'A', 0, 'B', 0}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(CutAtWideNul(c.input, c.append), c.expected);
  }
  EXPECT_EQ(GbkTextToWide("AB", true), Units(u"AB"));
  EXPECT_EQ(GbkTextToWide("AB", false), Units(std::u16string_view(u"AB\0", 3)));
}

TEST(WideText, RemoveLastCharsCountsUtf16Units) {
  static const struct {
    GbkText text;
    std::int32_t n;
    GbkText expected;
  } kCases[] = {
      {"Summer ", 1, "Summer"},
      {kZhuanJiTagged, 4, std::string(kZhuanJi) + " "},
      {kZhuanJiTagged, 5, kZhuanJi},
      {"Summer", 0, "Summer"},
      {"Summer", -2, "Summer"},
      {"Summer", 6, ""},
      {"Summer", 9, ""},
      {"Summer", 2147483647, ""},
      {"Summer", -2147483647 - 1, "Summer"},
      {"", 1, ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(RemoveLastChars(c.text, c.n), c.expected) << c.text << " n=" << c.n;
  }
}

// The current directory read back while it is `folder_utf8`, a folder in a
// tree of the test's own: (exact text, lenient text).
std::pair<std::optional<GbkText>, GbkText> CurrentDirectoryIn(const std::string& folder_utf8) {
  namespace fs = std::filesystem;
  const test::TempTree tree;
  EXPECT_TRUE(tree.Folder(folder_utf8));
  const fs::path previous = fs::current_path();
  fs::current_path(tree.Path(folder_utf8));
  std::pair<std::optional<GbkText>, GbkText> read = {GetCurrentDirectoryTextExact(),
                                                     GetCurrentDirectoryText()};
  fs::current_path(previous);
  return read;
}

TEST(WideText, CurrentDirectoryIsReadInCodePage936) {
  const auto [exact, text] = CurrentDirectoryIn("fenmarrow-text-\xE7\x85\xA7\xE7\x89\x87");  // 照片
  const std::string tail = "fenmarrow-text-\xD5\xD5\xC6\xAC";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(*exact, text);
}

TEST(WideText, CurrentDirectoryThatCodePage936CannotHoldIsNotGuessed) {
  const auto [exact, lenient] = CurrentDirectoryIn("fenmarrow-text-\xED\x95\x9C");  // 한
  EXPECT_FALSE(exact.has_value());
  EXPECT_EQ(lenient.back(), '?');
}

}  // namespace
}  // namespace fenmarrow
