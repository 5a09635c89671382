// Byte-level value types shared by every subsystem, and the conversion
// between UTF-16 units and their little-endian bytes that the text
// conversions need. The operations on ByteBuffer are in
// fsquery/queries/byte_ops.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fenmarrow {

// A text in code page 936: its bytes without the terminating NUL. Lengths and
// positions count bytes, positions are 1-based, and a search that finds
// nothing answers -1. An absent text and the empty text are the same.
using GbkText = std::string;

// A length and that many bytes, which may include zero bytes.
using ByteBuffer = std::vector<std::uint8_t>;

// A ByteBuffer of UTF-16 code units, two bytes each, little-endian. Whether it
// ends with a zero unit is stated by the operation that makes it.
using WideText = ByteBuffer;

// The UTF-16 code units held little-endian in `bytes`; an odd last byte
// belongs to no unit and is dropped. {'A',0,'B',0,'C'} → u"AB".
std::u16string UnitsFromLittleEndian(std::string_view bytes);
inline std::u16string UnitsFromLittleEndian(const WideText& wide) {
  return UnitsFromLittleEndian(
      std::string_view(reinterpret_cast<const char*>(wide.data()), wide.size()));
}

// The units as little-endian bytes. u"AB" → {'A',0,'B',0}.
WideText LittleEndianFromUnits(std::u16string_view units);

}  // namespace fenmarrow
