// Helpers shared by the Windows files of fsquery/, tagging/ and app/ (included
// only by *_win.cpp and defined in win_path.cpp): how a path reaches the wide
// file API.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fsquery/file_path.h"
#include "fsquery/library.h"
#include "text/byte_buffer.h"

namespace fenmarrow {

// The UTF-16 form of a code page 936 text, cut at its first zero byte;
// nullopt unless it converts exactly. "C:\\\xD5\xD5" → L"C:\\照".
std::optional<std::wstring> WideFromGbk(const GbkText& text);

// A native path or name as the wide API takes it (the same units).
inline std::wstring Wide(NativeStringView text) { return std::wstring(text.begin(), text.end()); }
inline NativeString Native(std::wstring_view text) {
  return NativeString(text.begin(), text.end());
}

// The full path with the \\?\ prefix (\\?\UNC\ for a share), so that paths
// longer than MAX_PATH work, and a name that ends with a dot or a space keeps
// it (L"C:\\sets\\dot." is not L"C:\\sets\\dot"); separators are made single.
// A path that cannot be made full comes back unchanged. L"C:\\sets\\..\\a" → L"\\\\?\\C:\\a";
// L"\\\\srv\\x" → L"\\\\?\\UNC\\srv\\x". A trailing backslash is kept.
std::wstring LongPath(const std::wstring& path);

// Whether a name in the path ends with a dot or a space: the classic path
// rules would drop them and name another entry. L"C:\\a.\\b" → true.
bool HasNameEndingInDotOrSpace(const std::wstring& path);

// What the system calls the open file or folder `handle` (a HANDLE): its
// volume and id, unknown where the volume cannot vouch for them
// (IdentityFromIds) or will not say.
FolderIdentity IdentityOfHandle(void* handle);

// The path the system resolves the open `handle` to, without the \\?\ prefix:
// links, junctions, subst and mapped drives resolved, 8.3 names
// long. "" when it cannot be had. A handle on C:\Users\ADMINI~1\AppData →
// L"C:\\Users\\Administrator\\AppData".
std::wstring FinalPathOfHandle(void* handle);

}  // namespace fenmarrow
