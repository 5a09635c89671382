// Operations on ByteBuffer, the byte form the code page 936 text API
// (wide_text.h) is built from. Part of the program's documented query
// functions, kept and tested; the program itself holds its text in
// std::string and std::u16string.
#pragma once

#include <cstdint>

#include "text/byte_buffer.h"

namespace fenmarrow {

// n zero bytes. ZeroBytes(3) → {0,0,0}; ZeroBytes(-1) → {}.
ByteBuffer ZeroBytes(std::int32_t n);

// The first n bytes. LeadingBytes({1,2,3}, 2) → {1,2}; n ≤ 0 → {};
// n ≥ length → the whole buffer.
ByteBuffer LeadingBytes(const ByteBuffer& buffer, std::int32_t n);

// The number of bytes. ByteCount({}) → 0.
std::int32_t ByteCount(const ByteBuffer& buffer);

// A copy of the n bytes from `first` on. CopyBytes(p, 0) → {}.
ByteBuffer CopyBytes(const std::uint8_t* first, std::int32_t n);

// The bytes of a text, without a NUL. TextBytes("AB") → {'A','B'}.
ByteBuffer TextBytes(const GbkText& text);

// The bytes up to the first zero byte as a text.
// TextFromBytes({'A',0,'B'}) → "A"; TextFromBytes({}) → "".
GbkText TextFromBytes(const ByteBuffer& buffer);

// a followed by b. JoinBytes({1}, {2,3}) → {1,2,3}.
ByteBuffer JoinBytes(const ByteBuffer& a, const ByteBuffer& b);

}  // namespace fenmarrow
