// What a real Windows hands the safety rules in another form than the
// library's final path: TMP and TEMP set in 8.3 form.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "safety/system_folders.h"
#include "test_support/temp_tree.h"

namespace fenmarrow {
namespace {

// An environment variable set for one scope of a test, as it was after.
class ScopedWideEnv {
 public:
  ScopedWideEnv(const wchar_t* name, const std::wstring& value) : name_(name) {
    wchar_t old[32768];
    const DWORD length = GetEnvironmentVariableW(name, old, 32768);
    if (length > 0 && length < 32768) old_ = std::wstring(old, length);
    SetEnvironmentVariableW(name, value.c_str());
  }
  ~ScopedWideEnv() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }
  ScopedWideEnv(const ScopedWideEnv&) = delete;
  ScopedWideEnv& operator=(const ScopedWideEnv&) = delete;

 private:
  const wchar_t* name_;
  std::optional<std::wstring> old_;
};

std::u16string U16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

// TMP as many PCs have it, C:\Users\ADMINI~1\AppData\Local\Temp: the final
// path a library is judged by has the long names, and must still meet it.
TEST(SystemFolders, ATemporaryFolderSetIn83FormIsTheLongOneToo) {
  test::TempTree tree;
  ASSERT_TRUE(tree.Folder("Administrator Temporary Files"));
  const std::wstring long_temp = tree.Path("Administrator Temporary Files").wstring();
  wchar_t buffer[MAX_PATH * 4];
  const DWORD length = GetShortPathNameW(long_temp.c_str(), buffer, MAX_PATH * 4);
  ASSERT_GT(length, 0u) << GetLastError();
  ASSERT_LT(length, static_cast<DWORD>(MAX_PATH * 4));
  const std::wstring short_temp(buffer, length);
  if (short_temp == long_temp) GTEST_SKIP() << "this volume makes no 8.3 names";
  const ScopedWideEnv tmp(L"TMP", short_temp);
  const ScopedWideEnv temp(L"TEMP", short_temp);
  const SystemFolders facts = ReadSystemFolders();
  static const struct {
    const char* label;
    const wchar_t* below;  // "" for the folder itself
    BaseRefusal refusal;
  } kCases[] = {
      {"the temporary folder itself", L"", BaseRefusal::kSystemFolder},
      {"a program opened from inside a RAR archive", L"\\Rar$EXa4412.27561\\写真集",
       BaseRefusal::kInArchive},
      {"a program opened from inside a zip", L"\\Temp1_写真集.zip\\写真集",
       BaseRefusal::kInArchive},
      {"the user's own folder there", L"\\Fotos", BaseRefusal::kNone},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    for (const std::wstring& temp_path : {short_temp, long_temp}) {
      SCOPED_TRACE(temp_path == short_temp ? "as set, in 8.3 form" : "as its final path");
      EXPECT_EQ(RefusedBase(U16(temp_path + c.below), facts), c.refusal);
    }
  }
}

}  // namespace
}  // namespace fenmarrow
