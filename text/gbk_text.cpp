#include "text/gbk_text.h"

#include "text/codepage.h"
#include "text/utf8.h"

namespace fenmarrow {

GbkText GbkFromUtf8(std::string_view utf8) {
  const auto units = Utf8ToUtf16(utf8);
  if (!units) return GbkText(utf8);
  return Utf16ToCp936(*units, Conversion::kLenient).value_or("");
}

std::u16string Utf16FromGbk(const GbkText& text) {
  return Cp936ToUtf16(text, Conversion::kLenient).value_or(u"");
}

}  // namespace fenmarrow
