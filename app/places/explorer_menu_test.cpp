// Explorer's menu: the command it runs, and on Windows (Wine's registry is
// the real one) the keys --register makes and --unregister takes away.
#include "app/places/explorer_menu.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fsquery/call_faults.h"
#include "fsquery/file_path.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fenmarrow {
namespace {

TEST(ExplorerMenu, CommandNamesTheProgramAndTheFolder) {
  static const struct {
    std::u16string_view exe;
    std::u16string_view command;
  } kCases[] = {
      {u"C:\\工具\\fenmarrow.exe", u"\"C:\\工具\\fenmarrow.exe\" \"%V\""},
      {u"D:\\a b\\f.exe", u"\"D:\\a b\\f.exe\" \"%V\""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ExplorerMenuCommand(c.exe), c.command);
    EXPECT_EQ(ProgramOfCommand(c.command), std::u16string(c.exe));
  }
  EXPECT_EQ(ProgramOfCommand(u"C:\\f.exe %1"), u"C:\\f.exe");
  EXPECT_EQ(ProgramOfCommand(u""), std::nullopt);
  EXPECT_EQ(ProgramOfCommand(u"\"\" x"), std::nullopt);
  EXPECT_EQ(ProgramOfCommand(u"\"C:\\f.exe"), std::nullopt);  // cut short
  EXPECT_EQ(ExplorerMenuIcon(u"C:\\f.exe"), u"\"C:\\f.exe\",0");
  EXPECT_TRUE(IsSameProgram(u"C:\\Tools\\fenmarrow.EXE", u"c:\\tools\\FENMARROW.exe"));
  EXPECT_FALSE(IsSameProgram(u"C:\\Tools\\fenmarrow.exe", u"D:\\Tools\\fenmarrow.exe"));
}

#ifdef _WIN32

std::optional<std::wstring> ValueOf(std::u16string_view key, const wchar_t* name) {
  const std::wstring path(key.begin(), key.end());
  wchar_t value[1024];
  DWORD size = sizeof(value);
  if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(value);
}

bool KeyExists(std::u16string_view key) {
  const std::wstring path(key.begin(), key.end());
  HKEY opened = nullptr;
  const LSTATUS result = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &opened);
  if (result == ERROR_SUCCESS) RegCloseKey(opened);
  return result == ERROR_SUCCESS;
}

TEST(ExplorerMenu, RegisterWritesBothKeysAndUnregisterLeavesNone) {
  const std::u16string exe = u"C:\\相册 工具\\fenmarrow.exe";
  const std::u16string folder_command = std::u16string(kFolderMenuKey) + u"\\command";
  const std::u16string background_command = std::u16string(kBackgroundMenuKey) + u"\\command";
  ASSERT_TRUE(UnregisterExplorerMenu().done);
  ASSERT_FALSE(KeyExists(kFolderMenuKey));
  EXPECT_EQ(RegisteredProgram(), std::nullopt);

  const MenuChange made = RegisterExplorerMenu(exe);
  ASSERT_TRUE(made.done) << std::string(made.why.begin(), made.why.end());
  for (const std::u16string_view key : {kFolderMenuKey, kBackgroundMenuKey}) {
    EXPECT_EQ(ValueOf(key, nullptr), std::wstring(L"用 Fenmarrow 给子文件夹加标签"));
    EXPECT_EQ(ValueOf(key, L"Icon"), std::wstring(L"\"C:\\相册 工具\\fenmarrow.exe\",0"));
  }
  EXPECT_EQ(ValueOf(folder_command, nullptr),
            std::wstring(L"\"C:\\相册 工具\\fenmarrow.exe\" \"%V\""));
  EXPECT_EQ(ValueOf(background_command, nullptr),
            std::wstring(L"\"C:\\相册 工具\\fenmarrow.exe\" \"%V\""));
  EXPECT_EQ(RegisteredProgram(), exe);

  // Registering again from elsewhere points both at the new place.
  ASSERT_TRUE(RegisterExplorerMenu(u"E:\\fenmarrow.exe").done);
  EXPECT_EQ(ValueOf(background_command, nullptr), std::wstring(L"\"E:\\fenmarrow.exe\" \"%V\""));

  ASSERT_TRUE(UnregisterExplorerMenu().done);
  EXPECT_FALSE(KeyExists(kFolderMenuKey));
  EXPECT_FALSE(KeyExists(kBackgroundMenuKey));
  // The keys above that registering made, empty now, went too.
  EXPECT_FALSE(KeyExists(u"Software\\Classes\\Directory\\Background"));
  EXPECT_EQ(RegisteredProgram(), std::nullopt);
  EXPECT_TRUE(UnregisterExplorerMenu().done);  // nothing to remove: done all the same
}

TEST(ExplorerMenu, RefusedValueLeavesNoHalfMenu) {
  ASSERT_TRUE(UnregisterExplorerMenu().done);
  // A policy refusing the fourth value: the background key's label.
  const ScopedCallFailure refused(FaultyCall::kRegSetValue, ERROR_ACCESS_DENIED, 1, 3);
  const MenuChange change = RegisterExplorerMenu(u"C:\\fenmarrow.exe");
  EXPECT_FALSE(change.done);
  EXPECT_NE(change.why.find(u"Background"), std::u16string::npos);
  EXPECT_FALSE(KeyExists(kFolderMenuKey));
  EXPECT_FALSE(KeyExists(kBackgroundMenuKey));
}

#else

TEST(ExplorerMenu, NoMenuWithoutWindows) {
  EXPECT_FALSE(RegisterExplorerMenu(u"/usr/bin/fenmarrow").done);
  EXPECT_FALSE(UnregisterExplorerMenu().done);
  EXPECT_EQ(RegisteredProgram(), std::nullopt);
}

#endif

}  // namespace
}  // namespace fenmarrow
