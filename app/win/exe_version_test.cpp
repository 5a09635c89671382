// The .exe carries its version, as Explorer's Properties and security
// software read it: through the system's own version API.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fenmarrow {
namespace {

// A string of the version resource's block `block` ("080404b0"), or "" when
// it is missing.
std::wstring VersionString(const std::vector<char>& info, const wchar_t* block,
                           const wchar_t* name) {
  const std::wstring path = std::wstring(L"\\StringFileInfo\\") + block + L"\\" + name;
  void* value = nullptr;
  UINT length = 0;
  // VerQueryValueW gives the length in characters, terminator included.
  if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) return L"";
  return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST(ExeVersion, ExplorerShowsWhatTheFileIs) {
  const std::wstring exe = L"" FENMARROW_EXE_PATH;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &handle);
  ASSERT_NE(size, 0u) << "no version resource, error " << GetLastError();
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, info.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixed_length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixed_length));
  ASSERT_EQ(fixed_length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS,
            static_cast<DWORD>(MAKELONG(FENMARROW_VERSION_MINOR, FENMARROW_VERSION_MAJOR)));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  static const struct {
    const wchar_t* block;
    const wchar_t* name;
    const wchar_t* value;  // nullptr: only not empty
  } kStrings[] = {
      {L"080404b0", L"ProductName", L"Fenmarrow"},
      {L"080404b0", L"ProductVersion", L"" FENMARROW_VERSION_TEXT},
      {L"080404b0", L"FileVersion", L"" FENMARROW_VERSION_TEXT},
      {L"080404b0", L"OriginalFilename", L"fenmarrow.exe"},
      {L"080404b0", L"FileDescription", nullptr},
      {L"080404b0", L"LegalCopyright", nullptr},
      {L"040904b0", L"ProductName", L"Fenmarrow"},
      {L"040904b0", L"FileDescription", nullptr},
  };
  for (const auto& c : kStrings) {
    SCOPED_TRACE(testing::Message() << c.block << " " << c.name);
    const std::wstring value = VersionString(info, c.block, c.name);
    if (c.value != nullptr) {
      EXPECT_EQ(value, c.value);
    } else {
      EXPECT_FALSE(value.empty());
    }
  }
  // The Chinese description is real characters, not '?' from a code page,
  // and short: Task Manager shows it as the program's name.
  const std::wstring description = VersionString(info, L"080404b0", L"FileDescription");
  EXPECT_NE(description.find(L"图片集"), std::wstring::npos);
  EXPECT_LE(description.size(), 20u) << "Task Manager cuts a long description";
}

}  // namespace
}  // namespace fenmarrow
