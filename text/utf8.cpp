/*
 * Converts between UTF-8 bytes and UTF-16 units. DecodeOne strictly decodes one code point and
 * advances the index only on success. Each UTF-8 reader here loops over it and differs only on
 * failure: Utf8ToUtf16 and IsUtf8 stop, while Utf8ToUtf16Lenient and Utf16LengthOfUtf8 skip one
 * byte as one U+FFFD unit, so those two must stay in step. Utf16ToUtf8 encodes the other way and
 * rejects lone surrogates.
 */
#include "text/utf8.h"

namespace fenmarrow {

namespace {

// The code point that starts at `i`, which then moves past it; nullopt for
// bytes that start no valid sequence (see Utf8ToUtf16).
std::optional<char32_t> DecodeOne(std::string_view utf8, std::size_t& i) {
  // Reads utf8[i] without a bounds check, so callers must pass i < utf8.size().
  const unsigned char lead = static_cast<unsigned char>(utf8[i]);
  char32_t cp;
  std::size_t extra;
  char32_t min;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    cp = lead & 0x1F, extra = 1, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    cp = lead & 0x0F, extra = 2, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    cp = lead & 0x07, extra = 3, min = 0x10000;
  } else {
    return std::nullopt;
  }
  // Fails when fewer than `extra` bytes follow the lead: for "\xE4\xB8" at i = 0, extra = 2 and 2
  // bytes remain, so 2 >= 2 rejects it.
  if (extra >= utf8.size() - i) return std::nullopt;
  for (std::size_t k = 1; k <= extra; ++k) {
    const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
  }
  // `min` rejects overlong forms: "\xC0\x80" decodes to 0, which is below 0x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  i += extra + 1;
  return cp;
}

void AppendUnits(char32_t cp, std::u16string& out) {
  if (cp >= 0x10000) {
    // For U+1F600, above = 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    const char32_t above = cp - 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (above >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (above & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

}  // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Each input byte yields at most one unit, since four bytes give two, so this reserve is enough.
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::optional<char32_t> cp = DecodeOne(utf8, i);
    if (!cp) return std::nullopt;
    AppendUnits(*cp, out);
  }
  return out;
}

std::size_t Utf8SequenceLength(std::string_view bytes) {
  std::size_t end = 0;
  // `end` starts at 0, so the index DecodeOne advances is the length. The empty check keeps
  // DecodeOne from reading past the end.
  if (bytes.empty() || !DecodeOne(bytes, end)) return 0;
  return end;
}

std::u16string Utf8ToUtf16Lenient(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (std::optional<char32_t> cp = DecodeOne(bytes, i)) {
      AppendUnits(*cp, out);
    } else {
      out.push_back(u'\uFFFD');
      // DecodeOne leaves i unmoved on failure, so without this step the loop would never end.
      ++i;
    }
  }
  return out;
}

std::size_t Utf16LengthOfUtf8(std::string_view bytes) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::optional<char32_t> cp = DecodeOne(bytes, i);
    if (!cp) ++i;
    // Counts exactly what Utf8ToUtf16Lenient appends: two units above U+FFFF, and one for a
    // decoded code point or a skipped byte.
    units += cp && *cp >= 0x10000 ? 2 : 1;
  }
  return units;
}

bool IsUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (!DecodeOne(bytes, i)) return false;
  }
  return true;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view units) {
  std::string out;
  // Each unit needs at most 3 bytes, and a surrogate pair's 4 bytes cover two units.
  out.reserve(units.size() * 3);
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) {
        return std::nullopt;
      }
      // The ++i consumes the low surrogate, so the loop's own ++i moves past the whole pair.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return std::nullopt;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      // cp is at most 0x10FFFF here, the largest value a surrogate pair can form, so four bytes
      // always suffice.
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace fenmarrow
