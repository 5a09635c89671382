// Helpers shared by the Windows files of fsquery/, tagging/ and app/ (included
// only by *_win.cpp and defined in win_path.cpp): how a path reaches the wide
// file API.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fsquery/file_path.h"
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

}  // namespace fenmarrow
