// Explorer's menu: the command it runs, and on Windows (Wine's registry is
// the real one) the keys --register makes and --unregister takes away.
#include "app/places/explorer_menu.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/start/command_line.h"
#include "app/start/program_folder.h"
#include "app/window/reasons.h"
#include "fsquery/call_faults.h"
#include "fsquery/file_path.h"
#include "test_support/app_window.h"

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


// --register and --unregister: their line in the user's language and exit
// 0, or 2 with the key the registry refused (Linux: that there is no such
// menu). Kept in this binary, the only one that writes the menu's keys.
TEST(ExplorerMenu, TheCommandLineSaysWhatItDid) {
  static const struct {
    CommandMode mode;
    std::optional<FaultyCall> refused;  // the call refused first, if any
    int exit;
    Say said;  // what it writes on standard output, or error with `refused`
  } kCases[] = {
#ifdef _WIN32
      {CommandMode::kRegister, std::nullopt, kExitAllTagged, Say::kCliExplorerAdded},
      {CommandMode::kUnregister, FaultyCall::kRegDeleteTree, kExitRefused,
       Say::kCliExplorerRefused},
      {CommandMode::kUnregister, std::nullopt, kExitAllTagged, Say::kCliExplorerRemoved},
      {CommandMode::kRegister, FaultyCall::kRegSetValue, kExitRefused, Say::kCliExplorerRefused},
#else
      {CommandMode::kRegister, std::nullopt, kExitRefused, Say::kCliExplorerNoRegistry},
      {CommandMode::kUnregister, std::nullopt, kExitRefused, Say::kCliExplorerNoRegistry},
#endif
  };
  for (const Language language : {Language::kChinese, Language::kEnglish}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(static_cast<int>(c.mode));
      test::TestJournal journal;
      test::ConsoleLog log;
      CommandLine line;
      line.mode = c.mode;
      std::optional<ScopedCallFailure> refused;
      if (c.refused) refused.emplace(*c.refused, 5 /* ERROR_ACCESS_DENIED */, 1);
      EXPECT_EQ(RunCommandLine(line, {}, journal.get(), test::LoggingConsole(log, language)),
                c.exit);
      const std::string said = test::Utf8(Text(c.said).In(language));
      if (c.exit == kExitAllTagged) {
        EXPECT_EQ(log.out, said);
        EXPECT_EQ(log.err, "");
        if (c.mode == CommandMode::kRegister) {
          EXPECT_EQ(RegisteredProgram(), ReadProgramPath());
        }
      } else if (c.said == Say::kCliExplorerRefused) {
        // The sentence, with the key and the system's words and code.
        const std::string before = said.substr(0, said.find("{1}"));
        EXPECT_EQ(log.err.rfind(before + test::Utf8(kFolderMenuKey), 0), 0u) << log.err;
        EXPECT_NE(log.err.find("(5)"), std::string::npos) << log.err;
      } else {
        EXPECT_EQ(log.err, said);
      }
    }
#ifdef _WIN32
    // After the refused --register, nothing is left half made.
    EXPECT_EQ(RegisteredProgram(), std::nullopt);
#endif
  }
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

  const MenuChange made = RegisterExplorerMenu(exe, Text(Say::kExplorerVerb).chinese);
  ASSERT_TRUE(made.done) << made.system_words.size();
  for (const std::u16string_view key : {kFolderMenuKey, kBackgroundMenuKey}) {
    EXPECT_EQ(ValueOf(key, nullptr), std::wstring(L"用 Fenmarrow 为子文件夹加标签(&G)"));
    EXPECT_EQ(ValueOf(key, L"Icon"), std::wstring(L"\"C:\\相册 工具\\fenmarrow.exe\",0"));
  }
  EXPECT_EQ(ValueOf(folder_command, nullptr),
            std::wstring(L"\"C:\\相册 工具\\fenmarrow.exe\" \"%V\""));
  EXPECT_EQ(ValueOf(background_command, nullptr),
            std::wstring(L"\"C:\\相册 工具\\fenmarrow.exe\" \"%V\""));
  EXPECT_EQ(RegisteredProgram(), exe);

  // Registering again from elsewhere points both at the new place.
  ASSERT_TRUE(RegisterExplorerMenu(u"E:\\fenmarrow.exe", u"x").done);
  EXPECT_EQ(ValueOf(background_command, nullptr), std::wstring(L"\"E:\\fenmarrow.exe\" \"%V\""));

  ASSERT_TRUE(UnregisterExplorerMenu().done);
  EXPECT_FALSE(KeyExists(kFolderMenuKey));
  EXPECT_FALSE(KeyExists(kBackgroundMenuKey));
  // The keys above that registering made, empty now, went too.
  EXPECT_FALSE(KeyExists(u"Software\\Classes\\Directory\\Background"));
  EXPECT_EQ(RegisteredProgram(), std::nullopt);
  EXPECT_TRUE(UnregisterExplorerMenu().done);  // nothing to remove: done all the same
}

TEST(ExplorerMenu, ARefusalNamesItsKeyAndLeavesNoHalfMenu) {
  // What a policy or a read-only hive may refuse, call by call: the keys
  // and values are made folder key, label, icon, command key, command, then
  // the same for the background key.
  static const struct {
    FaultyCall call;
    int made_first;
    std::u16string_view refused_key;
  } kCases[] = {
      {FaultyCall::kRegCreateKey, 0, kFolderMenuKey},
      {FaultyCall::kRegCreateKey, 1, kFolderMenuKey},  // its command subkey
      {FaultyCall::kRegSetValue, 2, kFolderMenuKey},   // the command
      {FaultyCall::kRegSetValue, 3, kBackgroundMenuKey},
      {FaultyCall::kRegCreateKey, 3, kBackgroundMenuKey},
  };
  for (const auto& c : kCases) {
    ASSERT_TRUE(UnregisterExplorerMenu().done);
    const ScopedCallFailure refused(c.call, ERROR_ACCESS_DENIED, 1, c.made_first);
    const MenuChange change = RegisterExplorerMenu(u"C:\\fenmarrow.exe", u"x");
    EXPECT_FALSE(change.done) << c.made_first;
    EXPECT_EQ(change.key, c.refused_key) << c.made_first;
    // The system's words end with the code, which every language shares.
    EXPECT_TRUE(change.system_words.ends_with(u"(5)")) << c.made_first;
    EXPECT_FALSE(KeyExists(kFolderMenuKey)) << c.made_first;
    EXPECT_FALSE(KeyExists(kBackgroundMenuKey)) << c.made_first;
  }
}

TEST(ExplorerMenu, ARefusedRemovalIsToldAndKeepsTheRest) {
  ASSERT_TRUE(RegisterExplorerMenu(u"C:\\fenmarrow.exe", u"x").done);
  {
    const ScopedCallFailure refused(FaultyCall::kRegDeleteTree, ERROR_ACCESS_DENIED, 1, 1);
    const MenuChange change = UnregisterExplorerMenu();
    EXPECT_FALSE(change.done);
    EXPECT_EQ(change.key, kBackgroundMenuKey);
    EXPECT_FALSE(KeyExists(kFolderMenuKey));
    EXPECT_TRUE(KeyExists(kBackgroundMenuKey));
  }
  ASSERT_TRUE(UnregisterExplorerMenu().done);
  EXPECT_FALSE(KeyExists(kBackgroundMenuKey));
}

#else

TEST(ExplorerMenu, NoMenuWithoutWindows) {
  EXPECT_FALSE(RegisterExplorerMenu(u"/usr/bin/fenmarrow", u"x").done);
  EXPECT_FALSE(UnregisterExplorerMenu().done);
  EXPECT_TRUE(UnregisterExplorerMenu().key.empty());  // no key refused: no registry
  EXPECT_EQ(RegisteredProgram(), std::nullopt);
}

#endif

}  // namespace
}  // namespace fenmarrow
