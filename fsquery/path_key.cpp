#include "fsquery/path_key.h"

#include "text/case_fold.h"
#include "text/utf8.h"

namespace fenmarrow {
namespace {

// The rules below read paths of either unit, so that FilePath's own bytes
// (Linux) and UTF-16 text (Windows, and the Windows rules anywhere) are cut
// alike without a conversion.
template <typename Char>
bool Sep(Char unit, PathStyle style) {
  return IsSeparator(static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(unit)), style);
}

template <typename Char>
bool StartsWith(std::basic_string_view<Char> path, std::u16string_view prefix) {
  if (path.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (static_cast<char16_t>(path[i]) != prefix[i]) return false;
  }
  return true;
}

// Where the name that starts at `from` ends: at the next separator or the end.
template <typename Char>
std::size_t NameEnd(std::basic_string_view<Char> path, std::size_t from, PathStyle style) {
  while (from < path.size() && !Sep(path[from], style)) ++from;
  return from;
}

// \\server\share\ (its separators either way), from `at`: the length up to
// and with the separator after the share.
template <typename Char>
std::size_t ShareRootEnd(std::basic_string_view<Char> path, std::size_t at, PathStyle style) {
  const std::size_t server_end = NameEnd(path, at, style);
  if (server_end >= path.size()) return path.size();
  const std::size_t share_end = NameEnd(path, server_end + 1, style);
  return share_end >= path.size() ? path.size() : share_end + 1;
}

// Whether `path` is a volume's GUID path, \\?\Volume{…}\…, the only name a
// volume without a drive letter or a folder to be reached by has; in
// either case of letters, as PathKey folds it.
template <typename Char>
bool IsVolumeGuidPath(std::basic_string_view<Char> path) {
  constexpr std::u16string_view kPrefix = u"\\\\?\\VOLUME{";
  if (path.size() < kPrefix.size()) return false;
  for (std::size_t i = 0; i < kPrefix.size(); ++i) {
    auto unit = static_cast<char16_t>(path[i]);
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
    if (unit != kPrefix[i]) return false;
  }
  return true;
}

template <typename Char>
bool IsDriveAt(std::basic_string_view<Char> path, std::size_t at) {
  if (path.size() < at + 2 || path[at + 1] != Char(':')) return false;
  const auto letter = static_cast<char16_t>(path[at]);
  return (letter >= u'a' && letter <= u'z') || (letter >= u'A' && letter <= u'Z');
}

template <typename Char>
std::size_t RootLengthOf(std::basic_string_view<Char> path, PathStyle style) {
  if (path.empty()) return 0;
  if (style == PathStyle::kPosix) return Sep(path[0], style) ? 1 : 0;
  if (StartsWith(path, u"\\\\?\\UNC\\")) return ShareRootEnd(path, 8, style);
  if (StartsWith(path, u"\\\\?\\")) {
    // \\?\Volume{…}\ is the volume's root, as C:\ is a drive's.
    if (IsVolumeGuidPath(path)) {
      const std::size_t guid_end = NameEnd(path, 4, style);
      return guid_end >= path.size() ? path.size() : guid_end + 1;
    }
    if (!IsDriveAt(path, 4)) return 4;
    return path.size() > 6 && Sep(path[6], style) ? 7 : 6;
  }
  if (path.size() >= 2 && Sep(path[0], style) && Sep(path[1], style)) {
    return ShareRootEnd(path, 2, style);
  }
  if (IsDriveAt(path, 0)) return path.size() > 2 && Sep(path[2], style) ? 3 : 2;
  return Sep(path[0], style) ? 1 : 0;
}

// The end of the folder part of `path`: FilePath::DirName is path[0, end).
template <typename Char>
std::size_t DirNameEnd(std::basic_string_view<Char> path, PathStyle style) {
  const std::size_t root = RootLengthOf(path, style);
  std::size_t end = path.size();
  while (end > root && Sep(path[end - 1], style)) --end;   // trailing separators
  while (end > root && !Sep(path[end - 1], style)) --end;  // the last name
  while (end > root && Sep(path[end - 1], style)) --end;   // the separators before it
  // A share's root needs no separator after it: "\\srv\share" names it.
  const bool share =
      root > 2 && Sep(path[0], style) && Sep(path[1], style) && !StartsWith(path, u"\\\\?\\");
  if (share && end == root && end < path.size() && Sep(path[end - 1], style)) --end;
  return end;
}

template <typename Char>
std::basic_string_view<Char> BaseNameOf(std::basic_string_view<Char> path, PathStyle style) {
  const std::size_t root = RootLengthOf(path, style);
  std::size_t end = path.size();
  while (end > root && Sep(path[end - 1], style)) --end;
  std::size_t start = end;
  while (start > root && !Sep(path[start - 1], style)) --start;
  return path.substr(start, end - start);
}

}  // namespace

std::u16string WithoutLongPathPrefix(std::u16string_view path, PathStyle style) {
  if (style == PathStyle::kWindows) {
    if (StartsWith(path, u"\\\\?\\UNC\\")) return u"\\\\" + std::u16string(path.substr(8));
    // A volume's GUID path has no shorter spelling: it keeps its prefix,
    // or it would be a relative path.
    if (IsVolumeGuidPath(path)) return std::u16string(path);
    if (StartsWith(path, u"\\\\?\\")) return std::u16string(path.substr(4));
  }
  return std::u16string(path);
}

std::size_t RootLength(std::u16string_view path, PathStyle style) {
  return RootLengthOf(path, style);
}

std::u16string DirNameOf(std::u16string_view path, PathStyle style) {
  return std::u16string(path.substr(0, DirNameEnd(path, style)));
}

std::u16string BaseNameOf(std::u16string_view path, PathStyle style) {
  return std::u16string(BaseNameOf<char16_t>(path, style));
}

std::u16string PathKey(std::u16string_view path, PathStyle style) {
  const std::u16string plain = WithoutLongPathPrefix(path, style);
  const char16_t separator = style == PathStyle::kWindows ? u'\\' : u'/';
  std::u16string key;
  key.reserve(plain.size());
  std::size_t start = 0;
  if (style == PathStyle::kWindows && plain.size() >= 2 && IsSeparator(plain[0], style) &&
      IsSeparator(plain[1], style)) {
    key = u"\\\\";  // a share: \\server\share
    start = 2;
  }
  const std::size_t prefix = key.size();
  for (std::size_t i = start; i < plain.size(); ++i) {
    if (!IsSeparator(plain[i], style)) {
      key.push_back(plain[i]);
    } else if (key.size() == prefix || key.back() != separator) {
      key.push_back(separator);
    }
  }
  // A trailing separator goes, but a root keeps its own: "/" and "C:\".
  const bool drive_root = style == PathStyle::kWindows && key.size() == 3 && key[1] == u':';
  if (key.size() > prefix + 1 && key.back() == separator && !drive_root) key.pop_back();
  return style == PathStyle::kWindows ? UpperCaseForNames(key) : key;
}

bool IsAtOrBelow(std::u16string_view key, std::u16string_view tree, PathStyle style) {
  if (tree.empty() || key.size() < tree.size() || key.substr(0, tree.size()) != tree) {
    return false;
  }
  return key.size() == tree.size() || IsSeparator(tree.back(), style) ||
         IsSeparator(key[tree.size()], style);
}

FilePath FilePath::DirName() const {
  return FilePath(path_.substr(0, DirNameEnd(NativeStringView(path_), kNativePathStyle)));
}

NativeString FilePath::BaseName() const {
  return NativeString(BaseNameOf(NativeStringView(path_), kNativePathStyle));
}

bool FilePath::IsParent(const FilePath& child) const {
  const std::u16string key = PathKey(ForDisplay(), kNativePathStyle);
  const std::u16string child_key = PathKey(child.ForDisplay(), kNativePathStyle);
  return child_key != key && IsAtOrBelow(child_key, key, kNativePathStyle);
}

NativeString NameKey(NativeStringView name) {
  if constexpr (kNativePathStyle == PathStyle::kWindows) {
    const std::u16string upper = UpperCaseForNames(
        std::u16string_view(reinterpret_cast<const char16_t*>(name.data()), name.size()));
    return NativeString(upper.begin(), upper.end());
  } else {
    return NativeString(name);
  }
}

NativeString CaseBlindNameKey(NativeStringView name) {
#if defined(_WIN32)
  return NameKey(name);
#else
  const std::optional<std::u16string> text = Utf8ToUtf16(name);
  if (!text) return NativeString(name);
  return Utf16ToUtf8(UpperCaseForNames(*text)).value_or(NativeString(name));
#endif
}

}  // namespace fenmarrow
