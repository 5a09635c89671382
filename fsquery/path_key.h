// How the program tells whether two spellings name one folder, and where a
// path's root ends: the one home of these rules, for every layer above.
// Paths are compared by the rules of the platform that writes them, so that
// the Windows rules can be tested anywhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "fsquery/file_path.h"

namespace fenmarrow {

// The path without its \\?\ or \\?\UNC\ prefix (Windows rules), which
// GetFinalPathNameByHandleW and the long-path API add: the same path as the
// user writes it. (u"\\\\?\\C:\\a", kWindows) → u"C:\\a";
// (u"\\\\?\\UNC\\srv\\x", kWindows) → u"\\\\srv\\x"; (any, kPosix) → unchanged.
// A volume's GUID path keeps it: u"\\\\?\\Volume{…}\\a" → unchanged.
std::u16string WithoutLongPathPrefix(std::u16string_view path, PathStyle style);

// How long the root of `path` is, its separator included: "/" 1; "C:\\" 3,
// "C:" 2 (a drive's current folder), "\\" 1 (the current drive's root);
// "\\\\srv\\share\\" up to and with the separator after the share,
// "\\\\?\\C:\\" 7, "\\\\?\\Volume{GUID}\\" up to and with its separator;
// 0 for a relative path.
// (u"/home/ann", kPosix) → 1; (u"C:\\sets", kWindows) → 3;
// (u"\\\\srv\\share\\a", kWindows) → 13; (u"sets", either) → 0.
std::size_t RootLength(std::u16string_view path, PathStyle style);

// The folder that holds `path`, by FilePath::DirName's rules, for a path
// written in `style`. (u"C:\\相册\\fenmarrow.exe", kWindows) → u"C:\\相册";
// (u"D:\\fenmarrow.exe", kWindows) → u"D:\\"; (u"/fenmarrow", kPosix) → u"/";
// (u"fenmarrow", either) → u"".
std::u16string DirNameOf(std::u16string_view path, PathStyle style);

// The last name of `path`, by FilePath::BaseName's rules, for a path written
// in `style`. (u"/home/ann/.config", kPosix) → u".config";
// (u"C:\\", kWindows) → u"".
std::u16string BaseNameOf(std::u16string_view path, PathStyle style);

// The comparable form of a path, the one way the program tells whether two
// spellings name the same folder: separators unified and single, no trailing
// separator but a root's, no \\?\ or \\?\UNC\ prefix, and on Windows letters
// folded to upper case as the file system folds them (UpperCaseForNames).
// (u"\\\\?\\c:\\Users\\ann\\", kWindows) → u"C:\\USERS\\ANN";
// (u"//home//ann/", kPosix) → u"/home/ann"; (u"c:/", kWindows) → u"C:\\".
std::u16string PathKey(std::u16string_view path, PathStyle style);

// Whether the path whose PathKey is `key` is the folder whose PathKey is
// `tree`, or lies below it. (u"/usr/share", u"/usr") → true;
// (u"/usr2", u"/usr") → false; (u"C:\\A", u"C:\\") → true.
bool IsAtOrBelow(std::u16string_view key, std::u16string_view tree, PathStyle style);

// The comparable form of one name on this platform, for telling whether two
// names in one folder would clash: upper case as the file system folds it on
// Windows, the bytes themselves on Linux.
// (Windows) u"Summer [1p-0 b]" → u"SUMMER [1P-0 B]"; (Linux) "Summer" → "Summer".
NativeString NameKey(NativeStringView name);

// The comparable form of one name on a volume that ignores letter case,
// whatever the platform: a camera's exFAT card or a share mounted on Linux
// compares names as Windows does. A name that is no text stays as it is.
// (Linux) "Summer [1p-0 b]" → "SUMMER [1P-0 B]"; (Windows) as NameKey.
NativeString CaseBlindNameKey(NativeStringView name);

}  // namespace fenmarrow
