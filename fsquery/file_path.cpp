#include "fsquery/file_path.h"

#include "text/codepage.h"
#include "text/utf8.h"

namespace fenmarrow {
namespace {

// Upper case for the letters a path on Windows is likely to hold: ASCII,
// Latin-1, Latin Extended-A, Greek and Cyrillic. The file system ignores case
// for all of Unicode; user and folder names beyond these scripts are compared
// exactly, which keeps a folder rather than missing one only when the two
// spellings differ in case.
char16_t FoldUpper(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  if (c < 0xE0) return c;
  if (c <= 0xFE) return c == 0xF7 ? c : static_cast<char16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x137) return static_cast<char16_t>(c & ~1u);
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
    return (c & 1u) ? c : static_cast<char16_t>(c - 1);
  }
  if (c >= 0x14A && c <= 0x177) return static_cast<char16_t>(c & ~1u);
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x3B1 && c <= 0x3C9) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  return c;
}

}  // namespace

std::u16string PathKey(std::u16string_view path, PathStyle rules) {
  std::u16string key;
  std::size_t start = 0;
  if (rules == PathStyle::kWindows) {
    if (path.substr(0, 8) == u"\\\\?\\UNC\\") {
      key = u"\\\\";
      start = 8;
    } else if (path.substr(0, 4) == u"\\\\?\\") {
      start = 4;
    } else if (path.size() >= 2 && IsSeparator(path[0], rules) && IsSeparator(path[1], rules)) {
      key = u"\\\\";  // a share: \\server\share
      start = 2;
    }
  }
  const char16_t separator = rules == PathStyle::kWindows ? u'\\' : u'/';
  const std::size_t prefix = key.size();
  for (std::size_t i = start; i < path.size(); ++i) {
    const char16_t c = path[i];
    if (IsSeparator(c, rules)) {
      if (key.size() == prefix || key.back() != separator) key.push_back(separator);
    } else {
      key.push_back(rules == PathStyle::kWindows ? FoldUpper(c) : c);
    }
  }
  // A trailing separator goes, but a root keeps its own: "/" and "C:\".
  const bool drive_root = rules == PathStyle::kWindows && key.size() == 3 && key[1] == u':';
  if (key.size() > prefix + 1 && key.back() == separator && !drive_root) key.pop_back();
  return key;
}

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

bool NameIsText(NativeStringView name) {
  if constexpr (sizeof(NativeChar) == 1) {
    return IsUtf8(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
  } else {
    return PairedSurrogates(
        std::u16string_view(reinterpret_cast<const char16_t*>(name.data()), name.size()));
  }
}

std::optional<std::string> NameToUtf8(NativeStringView name) {
  if constexpr (sizeof(NativeChar) == 1) {
    if (!NameIsText(name)) return std::nullopt;
    return std::string(name.begin(), name.end());
  } else {
    return Utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(name.data()), name.size()));
  }
}

std::optional<NativeString> NameFromUtf8(std::string_view text) {
  if constexpr (sizeof(NativeChar) == 1) {
    if (!IsUtf8(text)) return std::nullopt;
    return NativeString(text.begin(), text.end());
  } else {
    auto units = Utf8ToUtf16(text);
    if (!units) return std::nullopt;
    return NativeString(units->begin(), units->end());
  }
}

Cp936Name Cp936NameOf(std::u16string_view units, bool is_text) {
  if (is_text) {
    if (auto exact = Utf16ToCp936(units, Conversion::kExact)) return {*std::move(exact), true};
  }
  auto lenient = Utf16ToCp936(units, Conversion::kLenient);
  if (lenient && !lenient->empty()) return {*std::move(lenient), false};
  return {GbkText(1, '?'), false};
}

Cp936Name NameToCp936(NativeStringView name) {
  if (std::optional<std::u16string> units = NameToUtf16(name)) return Cp936NameOf(*units, true);
  return Cp936NameOf(NameForDisplay(name), false);
}

std::optional<NativeString> NameFromCp936(std::string_view text) {
  const auto units = Cp936ToUtf16(text, Conversion::kExact);
  if (!units) return std::nullopt;
  return NameFromUtf16(*units);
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
