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
    return Utf8ToUtf16Lenient(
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
    return Utf16LengthOfUtf8(
        std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
  } else {
    return name.size();
  }
}

}  // namespace fenmarrow
