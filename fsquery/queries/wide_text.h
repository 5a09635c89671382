// Code page 936 text and its UTF-16 form held in byte buffers: the
// conversions, cutting at a zero unit, removing characters from the end, and
// the current directory as 936 text. Part of the program's documented query
// functions, kept and tested; the program converts names through
// text/codepage.h instead.
#pragma once

#include <cstdint>
#include <optional>

#include "text/byte_buffer.h"

namespace fenmarrow {

// The UTF-16 text up to its first zero unit, in code page 936; what 936
// cannot hold becomes '?'. Units A, B, 0, C → "AB"; {} → "".
GbkText WideToGbk(const WideText& wide);

// The code page 936 bytes up to the first zero byte, in UTF-16, ended by a
// zero unit. Bytes A, B → units A, B, 0 (six bytes); A, 0, B → units A, 0;
// {} → {}.
WideText GbkToWide(const ByteBuffer& bytes);

// The units before the first zero unit, and one zero unit after them when
// asked. Units A, B, 0, C → A, B (append false) or A, B, 0 (append true);
// a buffer that starts with a zero unit, or of one byte → {}; an odd last
// byte is dropped.
WideText CutAtWideNul(const WideText& wide, bool append_zero_unit);

// The text in UTF-16; with cut = true without a zero unit. "AB", true →
// units A, B.
WideText GbkTextToWide(const GbkText& text, bool cut);

// The text without its last n UTF-16 code units, so that a double-byte
// character goes whole. ("Summer ", 1) → "Summer"; ("专辑 [中字]", 4) →
// "专辑 "; n ≤ 0 → unchanged; n ≥ the number of units → "".
GbkText RemoveLastChars(const GbkText& text, std::int32_t n);

// The process's current directory as the platform reports it, in code page
// 936; "" when it cannot be read. C:\照片 → the seven bytes "C:\\\xD5\xD5\xC6\xAC".
GbkText GetCurrentDirectoryText();

// The current directory only when code page 936 holds it exactly: a folder
// whose name would come back with '?' in it is nullopt, not a wrong path.
std::optional<GbkText> GetCurrentDirectoryTextExact();

}  // namespace fenmarrow
