#include "fsquery/file_path.h"

#include "text/codepage.h"
#include "text/utf8.h"

namespace fenmarrow {

FilePath FilePath::Append(NativeStringView name) const {
  NativeString joined = path_;
  if (!joined.empty() && joined.back() != kSeparator) joined.push_back(kSeparator);
  joined.append(name);
  return FilePath(std::move(joined));
}

std::optional<FilePath> FilePath::FromUtf16(std::u16string_view text) {
  auto native = NameFromUtf16(text);
  if (!native) return std::nullopt;
  return FilePath(*std::move(native));
}

std::optional<FilePath> FilePath::FromGbk(const GbkText& text) {
  const std::string_view bytes(text.data(), std::min(text.find('\0'), text.size()));
  const auto units = Cp936ToUtf16(bytes, Conversion::kExact);
  if (!units) return std::nullopt;
  return FromUtf16(*units);
}

std::u16string FilePath::ForDisplay() const { return NameForDisplay(path_); }

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The UTF-8 bytes as UTF-16, each byte that starts no valid sequence as
// U+FFFD.
std::u16string DecodeUtf8Leniently(std::string_view bytes) {
  std::u16string units;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80             ? 1
                               : (lead & 0xE0) == 0xC0 ? 2
                               : (lead & 0xF0) == 0xE0 ? 3
                               : (lead & 0xF8) == 0xF0 ? 4
                                                       : 0;
    if (length > 0 && i + length <= bytes.size()) {
      if (auto part = Utf8ToUtf16(bytes.substr(i, length))) {
        units += *part;
        i += length;
        continue;
      }
    }
    units.push_back(u'\uFFFD');
    ++i;
  }
  return units;
}

// Whether every surrogate of the units is one half of a pair.
bool PairedSurrogates(std::u16string_view units) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      ++i;
    } else if (IsHighSurrogate(units[i]) || IsLowSurrogate(units[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Both forms are handled here with compile-time branches on the native
// unit, so that the rules stay side by side.
std::optional<std::u16string> NameToUtf16(NativeStringView name) {
  if constexpr (sizeof(NativeChar) == 1) {
    return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
  } else {
    const std::u16string_view units(reinterpret_cast<const char16_t*>(name.data()), name.size());
    if (!PairedSurrogates(units)) return std::nullopt;
    return std::u16string(units);
  }
}

std::optional<NativeString> NameFromUtf16(std::u16string_view text) {
  if constexpr (sizeof(NativeChar) == 1) {
    auto bytes = Utf16ToUtf8(text);
    if (!bytes) return std::nullopt;
    return NativeString(bytes->begin(), bytes->end());
  } else {
    return NativeString(text.begin(), text.end());
  }
}

std::u16string NameForDisplay(NativeStringView name) {
  if constexpr (sizeof(NativeChar) == 1) {
    return DecodeUtf8Leniently(
        std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
  } else {
    std::u16string units(name.begin(), name.end());
    for (std::size_t i = 0; i < units.size(); ++i) {
      if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
        ++i;
      } else if (IsHighSurrogate(units[i]) || IsLowSurrogate(units[i])) {
        units[i] = u'\uFFFD';
      }
    }
    return units;
  }
}

std::size_t Utf16Length(NativeStringView name) {
  if constexpr (sizeof(NativeChar) == 1) {
    // Every byte but a continuation byte starts a character; one of four
    // bytes needs a surrogate pair.
    std::size_t units = 0;
    for (const NativeChar c : name) {
      const auto byte = static_cast<unsigned char>(c);
      if ((byte & 0xC0) != 0x80) ++units;
      if (byte >= 0xF0) ++units;
    }
    return units;
  } else {
    return name.size();
  }
}

}  // namespace fenmarrow
