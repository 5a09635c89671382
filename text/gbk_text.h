// Code page 936 text to and from the other encodings the sources and the
// display use. The byte-buffer forms of these conversions, and the current
// directory as 936 text, are in fsquery/queries/wide_text.h.
#pragma once

#include <string>
#include <string_view>

#include "text/byte_buffer.h"

namespace fenmarrow {

// Literal UTF-8 text (as the sources are written) in code page 936.
// u8"视频" → "\xCA\xD3\xC6\xB5".
GbkText GbkFromUtf8(std::string_view utf8);

// Code page 936 text as UTF-16 for display; invalid bytes become '?'.
std::u16string Utf16FromGbk(const GbkText& text);

}  // namespace fenmarrow
