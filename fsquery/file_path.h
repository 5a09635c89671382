// A path in the platform's own form: UTF-16 on Windows, bytes on Linux. The
// base folder and every name on disk travel in this form, so that a folder
// such as C:\Users\Jörg\图库 is reached exactly, whatever code page 936 can
// hold. Only this header knows which form the platform uses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/byte_buffer.h"

namespace fenmarrow {

#if defined(_WIN32)
using NativeChar = char16_t;  // a wchar_t unit, without windows.h
#else
using NativeChar = char;  // bytes, as the kernel holds them (UTF-8 by convention)
#endif
using NativeString = std::basic_string<NativeChar>;
using NativeStringView = std::basic_string_view<NativeChar>;

// How a platform writes paths.
enum class PathStyle {
  kWindows,  // '\\' and '/' separate, "X:" alone names a drive, letter case is ignored
  kPosix,    // '/' separates; names are exact bytes
};
inline constexpr PathStyle kNativePathStyle =
    sizeof(NativeChar) == 1 ? PathStyle::kPosix : PathStyle::kWindows;

// A path or name written in the source as the platform's own text, after
// Chromium's FILE_PATH_LITERAL: FILE_PATH_LITERAL("journal.txt") is
// u"journal.txt" on Windows and "journal.txt" on Linux. ASCII only.
#if defined(_WIN32)
#define FILE_PATH_LITERAL(x) u##x
#else
#define FILE_PATH_LITERAL(x) x
#endif

// Whether `unit` separates the names of a path written in `style`.
// (u'\\', kWindows) → true; (u'\\', kPosix) → false; (u'/', either) → true.
constexpr bool IsSeparator(char16_t unit, PathStyle style) {
  return unit == u'/' || (style == PathStyle::kWindows && unit == u'\\');
}

namespace path_internal {
template <typename Char>
constexpr bool IsDotOrDotDot(std::basic_string_view<Char> name) {
  return !name.empty() && name.size() <= 2 && name[0] == Char('.') &&
         (name.size() == 1 || name[1] == Char('.'));
}
}  // namespace path_internal

// Whether a name is "." or "..", the folder itself and its parent, which a
// listing may bring and nothing enters, counts or renames. In any of the
// forms a name comes in: bytes, UTF-16, and Windows' own wide text.
// "." → true; ".." → true; "..." → false; ".git" → false.
constexpr bool IsDotOrDotDot(std::string_view name) { return path_internal::IsDotOrDotDot(name); }
constexpr bool IsDotOrDotDot(std::u16string_view name) {
  return path_internal::IsDotOrDotDot(name);
}
constexpr bool IsDotOrDotDot(std::wstring_view name) { return path_internal::IsDotOrDotDot(name); }

class FilePath {
 public:
  // '\\' on Windows, '/' on Linux.
  static constexpr NativeChar kSeparator =
      static_cast<NativeChar>(sizeof(NativeChar) == 1 ? '/' : '\\');

  FilePath() = default;
  explicit FilePath(NativeString path) : path_(std::move(path)) {}

  const NativeString& value() const { return path_; }
  bool empty() const { return path_.empty(); }

  // The path of `name` inside this folder; no second separator after a root.
  // "C:\\sets" + "A" → "C:\\sets\\A"; "C:\\" + "A" → "C:\\A"; "/" + "A" → "/A".
  FilePath Append(NativeStringView name) const;

  // The path for UTF-16 text: the same units on Windows, UTF-8 on Linux.
  // u"/home/jörg" → "/home/j\xC3\xB6rg"; a lone surrogate on Linux → nullopt.
  static std::optional<FilePath> FromUtf16(std::u16string_view text);

  // The path for code page 936 text (cut at a zero byte); nullopt unless 936
  // converts it exactly. "C:\\\xD5\xD5" → u"C:\\照".
  static std::optional<FilePath> FromGbk(const GbkText& text);

  // The path as UTF-16 for a message; bytes that are no UTF-8 become U+FFFD.
  std::u16string ForDisplay() const;

  // The folder that holds this path, after Chromium's FilePath::DirName: a
  // root stays itself, trailing separators go first, and a bare name has no
  // folder part ("").
  // "C:\\sets\\A" → "C:\\sets"; "C:\\A" → "C:\\"; "/a/b/" → "/a"; "/a" → "/";
  // "\\\\srv\\share\\x" → "\\\\srv\\share"; "fenmarrow" → "".
  FilePath DirName() const;

  // The last name of the path, without separators: "/a/b/" → "b";
  // "C:\\sets\\A" → "A"; a root → "" ("/", "C:\\").
  NativeString BaseName() const;

  // Whether `child` lies somewhere below this folder (not the folder
  // itself), compared as PathKey compares: letter case ignored on Windows,
  // separators unified. "C:\\sets" and "c:/SETS/a" → true; "/a" and "/ab" →
  // false; "/a" and "/a" → false.
  bool IsParent(const FilePath& child) const;

 private:
  NativeString path_;
};

// The absolute form of `path`, after Chromium's MakeAbsoluteFilePath, so
// that a folder given relative keeps naming the same folder whatever the
// current directory later is. Linux: with "." and "..", and links where the
// path exists, resolved (realpath); else the current directory joined with
// it. Windows: GetFullPathNameW's form ("." and ".." resolved by name,
// links kept); a full path it cannot take (too long for this PC) comes back
// as given. nullopt for an empty path, or when there is no current
// directory to start from.
// "photos" in /home/ann → "/home/ann/photos"; u"C:\\sets\\..\\a" → u"C:\\a".
std::optional<FilePath> MakeAbsolute(const FilePath& path);

// A name on disk as UTF-16 text, exactly; nullopt when its bytes are no valid
// UTF-8 (Linux) or it holds a lone surrogate (Windows).
// "专辑" → u"专辑"; "bad\xFF" → nullopt.
std::optional<std::u16string> NameToUtf16(NativeStringView name);

// The name on disk for UTF-16 text; nullopt for a lone surrogate on Linux.
std::optional<NativeString> NameFromUtf16(std::u16string_view text);

// Whether NameToUtf16 would convert the name, told without converting it.
// "专辑" → true; "bad\xFF" (Linux) → false.
bool NameIsText(NativeStringView name);

// A name on disk as UTF-8 text, and back: on Linux the bytes themselves,
// once checked. nullopt when the name is no text, or the bytes no UTF-8.
// "한국" ↔ "\xED\x95\x9C\xEA\xB5\xAD".
std::optional<std::string> NameToUtf8(NativeStringView name);
std::optional<NativeString> NameFromUtf8(std::string_view text);

// A name in code page 936, the text the tag rule and the query functions
// work on. `exact` is false when code page 936 cannot hold the name (emoji,
// Hangul, a lone surrogate, bytes that are no UTF-8): `text` then has '?'
// where characters were lost, names nothing on disk, and is never empty.
// u"专辑" → {"\xD7\xA8\xBC\xAD", true}; u"한.jpg" → {"?.jpg", false}.
struct Cp936Name {
  GbkText text;
  bool exact = true;
};
// From the name as UTF-16 (NameToUtf16, or NameForDisplay's form when
// `is_text` is false), for a caller that has converted it already.
Cp936Name Cp936NameOf(std::u16string_view units, bool is_text);
Cp936Name NameToCp936(NativeStringView name);

// The name on disk for code page 936 text; nullopt unless every byte is
// exactly code page 936. "\xD7\xA8\xBC\xAD" → "专辑".
std::optional<NativeString> NameFromCp936(std::string_view text);

// The name as UTF-16 for a message: invalid bytes or units become U+FFFD.
std::u16string NameForDisplay(NativeStringView name);

// The number of UTF-16 units of a name, which is what Windows limits paths
// by. "a.jpg" → 5; "照片" → 2; "😀" → 2.
std::size_t Utf16Length(NativeStringView name);

}  // namespace fenmarrow
