// The wildcard matcher and the split of a pattern list, on arbitrary input.
// Both decide which files the directory search and pattern counting of the
// query functions (fsquery/queries/) find. The pass uses neither: it tells
// pictures and videos by their exact extension (HasExtension, in ScanSet).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fsquery/queries/pattern_count.h"
#include "fsquery/queries/wildcard.h"
#include "text/byte_buffer.h"

#include "fuzz/fuzz_check.h"

namespace fenmarrow {
namespace {

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// One '?' per character of `name`, a surrogate pair being one character.
std::u16string QuestionMarksFor(const std::u16string& name) {
  std::u16string marks;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (IsHigh(name[i]) && i + 1 < name.size() && IsLow(name[i + 1])) ++i;
    marks += u'?';
  }
  return marks;
}

std::u16string SwapAsciiCase(std::u16string text) {
  for (char16_t& u : text) {
    if (u >= u'a' && u <= u'z') {
      u = static_cast<char16_t>(u - 32);
    } else if (u >= u'A' && u <= u'Z') {
      u = static_cast<char16_t>(u + 32);
    }
  }
  return text;
}

std::u16string LowerAscii(std::u16string text) {
  for (char16_t& u : text) {
    if (u >= u'A' && u <= u'Z') u = static_cast<char16_t>(u + 32);
  }
  return text;
}

// The matcher again, written the plainest way and kept apart from the real
// one: "*" tries every character boundary from here on, "?" takes one
// character (a surrogate pair is one), anything else one unit, ASCII case
// folded. Remembered per (pattern, name) position so that many stars stay
// cheap.
class ReferenceMatcher {
 public:
  ReferenceMatcher(std::u16string_view pattern, std::u16string_view name)
      : pattern_(pattern), name_(name), seen_((pattern.size() + 1) * (name.size() + 1), kUnknown) {}

  bool Matches() { return From(0, 0); }

 private:
  static constexpr signed char kUnknown = -1;

  static char16_t Fold(char16_t u) {
    return (u >= u'A' && u <= u'Z') ? static_cast<char16_t>(u + 32) : u;
  }

  std::size_t NextCharacter(std::size_t n) const {
    return (IsHigh(name_[n]) && n + 1 < name_.size() && IsLow(name_[n + 1])) ? n + 2 : n + 1;
  }

  bool From(std::size_t p, std::size_t n) {
    signed char& memo = seen_[p * (name_.size() + 1) + n];
    if (memo == kUnknown) memo = Decide(p, n) ? 1 : 0;
    return memo == 1;
  }

  bool Decide(std::size_t p, std::size_t n) {
    if (p == pattern_.size()) return n == name_.size();
    if (pattern_[p] == u'*') {
      for (std::size_t k = n;; k = NextCharacter(k)) {
        if (From(p + 1, k)) return true;
        if (k >= name_.size()) return false;
      }
    }
    if (n == name_.size()) return false;
    if (pattern_[p] == u'?') return From(p + 1, NextCharacter(n));
    return Fold(pattern_[p]) == Fold(name_[n]) && From(p + 1, n + 1);
  }

  std::u16string_view pattern_;
  std::u16string_view name_;
  std::vector<signed char> seen_;
};

bool ReferenceMatch(std::u16string_view pattern, std::u16string_view name) {
  return ReferenceMatcher(pattern, name).Matches();
}

std::string Describe(const std::u16string& pattern, const std::u16string& name) {
  std::string text = "pattern:";
  for (char16_t u : pattern) text += " " + std::to_string(static_cast<unsigned>(u));
  text += "\nname:";
  for (char16_t u : name) text += " " + std::to_string(static_cast<unsigned>(u));
  return text;
}

// The real matcher and the reference agree, whichever way the answer goes:
// a match the reference refuses is as wrong as a refusal it accepts.
void CheckAgainstReference(const std::u16string& pattern, const std::u16string& name) {
  const bool real = WildcardMatch(pattern, name);
  const bool reference = ReferenceMatch(pattern, name);
  if (real && !reference) {
    FailProperty("the matcher accepts a name the reference refuses", Describe(pattern, name));
  }
  if (!real && reference) {
    FailProperty("the matcher refuses a name the reference accepts", Describe(pattern, name));
  }
}

void CheckWildcard(const std::u16string& pattern, const std::u16string& name) {
  const bool matched = WildcardMatch(pattern, name);
  CheckAgainstReference(pattern, name);
  // Near misses of the pass's own shape, "*" and a literal: the name with a
  // unit more or less at its end, and the literal taken from the name's tail.
  CheckAgainstReference(pattern, name + u"x");
  if (!name.empty()) {
    CheckAgainstReference(pattern, name.substr(0, name.size() - 1));
    const std::u16string tail = name.substr(name.size() / 2);
    CheckAgainstReference(u"*" + tail, name);
    CheckAgainstReference(u"*" + tail, name + u"x");
    CheckAgainstReference(u"*" + tail + u"x", name);
  }
  Check(WildcardMatch(u"*", name), "\"*\" matches every name");
  Check(WildcardMatch(u"**", name), "\"**\" matches every name");
  Check(WildcardMatch(QuestionMarksFor(name), name), "one '?' per character matches");
  Check(!WildcardMatch(QuestionMarksFor(name) + u"?", name), "one '?' too many fails");
  if (name.find_first_of(u"*?") == std::u16string::npos) {
    Check(WildcardMatch(name, name), "a name without wildcards matches itself");
    Check(WildcardMatch(SwapAsciiCase(name), name), "ASCII letter case is ignored");
    Check(WildcardMatch(u"*" + name, name) && WildcardMatch(name + u"*", name),
          "a star at either end takes nothing");
  }
  if (matched) {
    Check(WildcardMatch(u"*" + pattern, name), "a leading star keeps a match");
    Check(WildcardMatch(pattern + u"*", name), "a trailing star keeps a match");
    Check(WildcardMatch(u"*" + pattern, u"x" + name), "a leading star takes a prefix");
  }
  if (pattern.find_first_of(u"*?") == std::u16string::npos) {
    Check(matched == (LowerAscii(pattern) == LowerAscii(name)),
          "a pattern without wildcards matches only itself, any ASCII case");
  }
  if (pattern.empty()) Check(matched == name.empty(), "the empty pattern matches only \"\"");
}

void CheckSplit(const std::string& list) {
  const std::vector<GbkText> pieces = SplitPatternList(list);
  const std::string text = list.substr(0, list.find('\0'));
  // Where characters begin: a byte of 0x80 or above takes the next one along.
  std::vector<bool> begins(text.size(), false);
  for (std::size_t i = 0; i < text.size();) {
    begins[i] = true;
    i += static_cast<unsigned char>(text[i]) >= 0x80 ? 2 : 1;
  }
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) joined += '|';
    joined += pieces[i];
  }
  std::string expected = text;
  if (!expected.empty() && expected.back() == '|' && begins[expected.size() - 1]) {
    expected.pop_back();
  }
  Check(joined == expected, "the pieces joined with '|' give the list back");
  // No piece holds a separator: inside a piece, a '|' can only be a trail byte.
  std::size_t at = 0;
  for (const GbkText& piece : pieces) {
    for (std::size_t i = 0; i < piece.size(); ++i) {
      Check(piece[i] != '|' || !begins[at + i], "a piece holds no separator");
    }
    at += piece.size() + 1;
  }
}

}  // namespace
}  // namespace fenmarrow

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fenmarrow;
  FuzzedDataProvider in(data, size);
  const std::string pattern_bytes = in.ConsumeRandomLengthString(64);
  const std::string name_bytes = in.ConsumeRandomLengthString(128);
  const std::string list = in.ConsumeRemainingBytesAsString();
  CheckWildcard(UnitsFromLittleEndian(pattern_bytes), UnitsFromLittleEndian(name_bytes));
  // ASCII patterns and names too, where "*", "?" and letters meet often.
  std::u16string ascii_pattern(pattern_bytes.begin(), pattern_bytes.end());
  std::u16string ascii_name(name_bytes.begin(), name_bytes.end());
  CheckWildcard(ascii_pattern, ascii_name);
  CheckSplit(list);
  return 0;
}
