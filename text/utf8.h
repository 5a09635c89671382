// Strict UTF-8 ↔ UTF-16, for file names on Linux, where the disk holds UTF-8.
// The one UTF-8 decoder of the program: every other reading of UTF-8 goes
// through these.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fenmarrow {

// "\xE4\xB8\x93" → u"专". Invalid UTF-8 (bad bytes, overlong forms, encoded
// surrogates, values above U+10FFFF) → nullopt.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);

// Whether Utf8ToUtf16 would convert `bytes`, told without converting them.
// "\xE4\xB8\x93" → true; "bad\xFF" → false; "" → true.
bool IsUtf8(std::string_view bytes);

// The length in bytes of the valid sequence that starts `bytes`, or 0 when
// they start with none (or are empty). "\xE4\xB8\x93x" → 3; "a" → 1;
// "\xFF" → 0; "\xE4\xB8" → 0.
std::size_t Utf8SequenceLength(std::string_view bytes);

// The bytes as UTF-16 for a message: each byte that starts no valid sequence
// becomes U+FFFD. "a\xFFb" → u"a\uFFFDb".
std::u16string Utf8ToUtf16Lenient(std::string_view bytes);

// How many UTF-16 units Utf8ToUtf16Lenient gives for `bytes`, counted
// without converting them. "a.jpg" → 5; "照片" → 2; "😀" → 2; "\xFF" → 1.
std::size_t Utf16LengthOfUtf8(std::string_view bytes);

// u"专" → "\xE4\xB8\x93". A lone surrogate → nullopt.
std::optional<std::string> Utf16ToUtf8(std::u16string_view units);

}  // namespace fenmarrow
