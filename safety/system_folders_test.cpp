// The system's own folders: which bases are refused, which folders are
// kept, and how the facts are read (user-dirs.dirs, mountinfo, this
// machine's known folders).
#include "safety/system_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fsquery/path_key.h"

#include "test_support/files.h"
#include "test_support/known_difference.h"
#include "test_support/native_path.h"
#include "test_support/platform_fixture.h"
#include "test_support/temp_tree.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;
using test::Utf8Of;
using test::Utf8Path;

// The facts of a made-up machine, in its own path rules.
SystemFolders WindowsFacts() {
  SystemFolders facts;
  facts.rules = PathStyle::kWindows;
  facts.kept = {u"C:\\Users\\Ann",
                u"C:\\Users\\Ann\\Pictures",
                u"D:\\Redirected\\Documents",
                u"C:\\Windows",
                u"C:\\Users",
                u"C:\\Users\\Ann\\AppData\\Local"};
  facts.refused = {{u"C:\\Windows", BaseRefusal::kSystemFolder, true},
                   {u"C:\\Program Files", BaseRefusal::kSystemFolder, true},
                   {u"C:\\Users\\Ann\\AppData\\Local", BaseRefusal::kSystemFolder, true},
                   {u"C:\\Users\\Ann\\AppData\\Local\\Temp\\", BaseRefusal::kSystemFolder},
                   {u"C:\\Users", BaseRefusal::kSystemFolder},
                   {u"C:\\Users\\Ann", BaseRefusal::kUserHome},
                   {u"C:\\", BaseRefusal::kSystemRoot}};
  facts.allowed_trees = {u"C:\\Users\\Ann\\AppData\\Local\\Temp\\"};
  facts.temp_folders = {u"C:\\Users\\Ann\\AppData\\Local\\Temp\\"};
  return facts;
}

SystemFolders PosixFacts() {
  SystemFolders facts;
  facts.rules = PathStyle::kPosix;
  facts.kept = {u"/home/ann", u"/home/ann/Bilder"};
  facts.volume_roots = {u"/", u"/media/ann/CARD", u"/mnt/my card/"};
  facts.refused = {
      {u"/usr", BaseRefusal::kSystemFolder, true}, {u"/var", BaseRefusal::kSystemFolder, true},
      {u"/var/tmp", BaseRefusal::kSystemFolder},   {u"/home", BaseRefusal::kSystemFolder},
      {u"/home/ann", BaseRefusal::kUserHome},      {u"/", BaseRefusal::kSystemRoot}};
  facts.allowed_trees = {u"/var/tmp", u"/var/home"};
  facts.temp_folders = {u"/tmp", u"/var/tmp"};
  return facts;
}

// A program opened straight from an archive runs from a folder the archive
// program made in the temporary folder, and deleted once it ends: nothing
// there is the user's library.
TEST(SystemFolders, RefusesACopyAnArchiveProgramMadeToOpenTheProgram) {
  const SystemFolders windows = WindowsFacts();
  const SystemFolders posix = PosixFacts();
  static const struct {
    std::u16string_view base;
    bool on_windows;
    bool refused;
  } kCases[] = {
      {u"C:\\Users\\Ann\\AppData\\Local\\Temp\\Temp1_写真集.zip\\写真集", true, true},
      {u"c:/users/ann/appdata/local/temp/TEMP2_x.ZIP", true, true},
      {u"C:\\Users\\Ann\\AppData\\Local\\Temp\\Rar$EXa4412.27561\\写真集", true, true},
      {u"C:\\Users\\Ann\\AppData\\Local\\Temp\\7zO8C2F1A3B\\写真集", true, true},
      {u"C:\\Users\\Ann\\AppData\\Local\\Temp\\BNZ.5f4e3c2b\\写真集", true, true},
      {u"C:\\Users\\Ann\\AppData\\Local\\Temp\\HZ$D.320.1234\\写真集", true, true},
      {u"C:\\Users\\Ann\\AppData\\Local\\Temp\\360zip$Temp\\360$0\\写真集", true, true},
      // The user's own folders in the temporary one, and names alike elsewhere.
      {u"C:\\Users\\Ann\\AppData\\Local\\Temp\\Fotos", true, false},
      {u"C:\\Users\\Ann\\AppData\\Local\\Temp\\7zOtter", true, false},
      {u"C:\\Users\\Ann\\AppData\\Local\\Temp\\Temp_x", true, false},
      {u"D:\\Rar$EXa4412.27561\\写真集", true, false},
      {u"D:\\相册\\Temp1_x.zip", true, false},
      {u"/tmp/Rar$EXa1.2/lib", false, true},
      {u"/tmp/photos", false, false},
      {u"/home/ann/Temp1_x.zip/lib", false, false},
  };
  for (const auto& c : kCases) {
    const SystemFolders& facts = c.on_windows ? windows : posix;
    SCOPED_TRACE(Utf8Of(fs::path(std::u16string(c.base))));
    EXPECT_EQ(InArchiveCopy(c.base, facts), c.refused);
    EXPECT_EQ(RefusedBase(c.base, facts) == BaseRefusal::kInArchive, c.refused);
  }
}

// A camera's card: its root holding DCIM, and the folders cameras write
// there, with all below them; a folder of the user's on the card is no
// camera's.
TEST(SystemFolders, KnowsACamerasCardAndItsFolders) {
  const SystemFolders windows = WindowsFacts();
  const SystemFolders posix = PosixFacts();
  // What exists: a card E: and a mounted one, each with DCIM; a disk F:
  // with none.
  const std::set<std::u16string> folders = {u"E:\\DCIM", u"/media/ann/CARD/DCIM",
                                            u"/mnt/my card/DCIM"};
  const auto is_folder = [&folders](std::u16string_view path) {
    return folders.count(std::u16string(path)) != 0;
  };
  static const struct {
    std::u16string_view base;
    bool on_windows;
    bool card;
  } kCases[] = {
      {u"E:\\", true, true},
      {u"e:/", true, true},
      {u"E:\\DCIM", true, true},
      {u"E:\\dcim\\100CANON", true, true},
      {u"E:\\MISC", true, true},
      {u"E:\\PRIVATE\\AVCHD\\BDMV", true, true},
      {u"E:\\PRIVATE", true, true},
      {u"E:\\AVCHD", true, true},
      {u"E:\\avchd\\BDMV", true, true},
      {u"E:\\MP_ROOT", true, true},
      {u"E:\\mp_root\\100ANV01", true, true},
      {u"E:\\Trips", true, false},
      {u"E:\\Trips\\DCIM", true, false},
      {u"F:\\", true, false},
      {u"F:\\DCIM", true, false},
      {u"/media/ann/CARD", false, true},
      {u"/media/ann/CARD/DCIM/100CANON", false, true},
      {u"/media/ann/CARD/MISC", false, true},
      {u"/media/ann/CARD/PRIVATE", false, true},
      {u"/media/ann/CARD/AVCHD", false, true},
      {u"/media/ann/CARD/MP_ROOT", false, true},
      {u"/media/ann/CARD/MISCELLANY", false, false},
      {u"/mnt/my card/", false, true},
      {u"/media/ann/CARD/Trips", false, false},
      {u"/media/ann", false, false},
      {u"/home/ann/DCIM", false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Utf8Of(fs::path(std::u16string(c.base))));
    EXPECT_EQ(OnCameraCard(c.base, c.on_windows ? windows : posix, is_folder), c.card);
  }
}

TEST(SystemFolders, RefusesTheSystemsOwnBaseFolders) {
  static const struct {
    bool windows;
    std::u16string_view base;
    BaseRefusal expected;
  } kCases[] = {
      {true, u"C:\\Windows", BaseRefusal::kSystemFolder},
      {true, u"c:\\windows\\", BaseRefusal::kSystemFolder},
      {true, u"\\\\?\\C:\\WINDOWS", BaseRefusal::kSystemFolder},
      {true, u"C:/Program Files", BaseRefusal::kSystemFolder},
      {true, u"C:\\\\Users", BaseRefusal::kSystemFolder},
      {true, u"C:\\users\\ann", BaseRefusal::kUserHome},
      {true, u"C:\\", BaseRefusal::kSystemRoot},
      {true, u"c:", BaseRefusal::kNone},    // the drive's current folder, not its root
      {true, u"E:\\", BaseRefusal::kNone},  // a picture disk
      {true, u"C:\\Users\\Ann\\Pictures", BaseRefusal::kNone},
      {true, u"C:\\Windows2", BaseRefusal::kNone},
      {true, u"C:\\Users\\Anna", BaseRefusal::kNone},
      {true, u"", BaseRefusal::kNone},
      {false, u"/", BaseRefusal::kSystemRoot},
      {false, u"//", BaseRefusal::kSystemRoot},
      {false, u"/usr/", BaseRefusal::kSystemFolder},
      {false, u"/home/ann", BaseRefusal::kUserHome},
      {false, u"/home//ann/", BaseRefusal::kUserHome},
      {false, u"/home/Ann", BaseRefusal::kNone},  // Linux names keep their case
      {false, u"/home/ann/Bilder", BaseRefusal::kNone},
      // Below the system's trees, but not below the users' places in them.
      {true, u"C:\\Windows\\System32", BaseRefusal::kInsideSystemFolder},
      {true, u"c:\\program files\\SomeApp\\", BaseRefusal::kInsideSystemFolder},
      {true, u"C:\\Users\\Ann\\AppData\\Local\\SomeApp", BaseRefusal::kInsideSystemFolder},
      {true, u"C:\\Users\\Ann\\AppData\\Local", BaseRefusal::kSystemFolder},
      {true, u"C:\\Users\\Ann\\AppData\\Local\\Temp", BaseRefusal::kSystemFolder},
      // A zip opened in Explorer: a temporary copy, not the user's library.
      {true, u"C:\\Users\\Ann\\AppData\\Local\\Temp\\Temp1_photos.zip", BaseRefusal::kInArchive},
      {true, u"C:\\Users\\Ann\\AppData\\Local\\Temp\\photos", BaseRefusal::kNone},
      {true, u"C:\\Program Files2\\x", BaseRefusal::kNone},
      {true, u"C:\\Users\\Ann\\Pictures\\2024", BaseRefusal::kNone},
      {false, u"/usr/share/pictures", BaseRefusal::kInsideSystemFolder},
      {false, u"/var/lib/x", BaseRefusal::kInsideSystemFolder},
      {false, u"/var/tmp", BaseRefusal::kSystemFolder},
      {false, u"/var/tmp/photos", BaseRefusal::kNone},
      {false, u"/var/home/ann/Bilder", BaseRefusal::kNone},  // /home links there
      {false, u"/var/tmpx", BaseRefusal::kInsideSystemFolder},
      {false, u"/usr2/x", BaseRefusal::kNone},
      {false, u"/home/ann/x", BaseRefusal::kNone},
  };
  const SystemFolders windows = WindowsFacts();
  const SystemFolders posix = PosixFacts();
  for (const auto& c : kCases) {
    EXPECT_EQ(RefusedBase(c.base, c.windows ? windows : posix), c.expected)
        << Utf8Of(fs::path(std::u16string(c.base)));
  }
}

TEST(SystemFolders, RefusesABaseInAHiddenFolder) {
  // Hidden folders of a made-up machine: the names here, as the platform
  // would mark them.
  static const std::map<std::u16string, HiddenMark> kMarks = {
      {u"C:\\USERS\\ANN\\APPDATA", HiddenMark::kHidden},
      {u"C:\\USERS\\ANN\\PICTURES", HiddenMark::kSystem},  // desktop.ini's, kept
      {u"C:\\USERS\\ANN\\STUFF", HiddenMark::kSystem},
      {u"E:\\", HiddenMark::kHidden},  // a drive's root carries both marks
      {u"E:\\HIDDEN", HiddenMark::kHidden},
      {u"\\\\NAS\\SHARE$", HiddenMark::kHidden},
      {u"/home/ann/.config", HiddenMark::kHidden},
      {u"/home/ann/.local", HiddenMark::kHidden},
      {u"/", HiddenMark::kHidden},
  };
  const auto mark_of = [](std::u16string_view folder) {
    const auto found = kMarks.find(std::u16string(folder));
    return found == kMarks.end() ? HiddenMark::kNone : found->second;
  };
  static const struct {
    bool windows;
    std::u16string_view base;
    BaseRefusal expected;
  } kCases[] = {
      {false, u"/home/ann/.config", BaseRefusal::kHiddenFolder},
      {false, u"/home/ann/.config/x", BaseRefusal::kHiddenFolder},
      {false, u"/home/ann/.local/share", BaseRefusal::kHiddenFolder},
      {false, u"/home/ann/Bilder", BaseRefusal::kNone},
      {false, u"/media/ann/CARD", BaseRefusal::kNone},
      {true, u"C:\\Users\\Ann\\AppData\\Roaming\\x", BaseRefusal::kHiddenFolder},
      {true, u"C:\\Users\\Ann\\Pictures\\Trip", BaseRefusal::kNone},
      {true, u"C:\\Users\\Ann\\Stuff\\Trip", BaseRefusal::kHiddenFolder},
      {true, u"E:\\", BaseRefusal::kNone},
      {true, u"E:\\Fotos", BaseRefusal::kNone},
      {true, u"e:\\hidden\\Fotos", BaseRefusal::kHiddenFolder},
      {true, u"\\\\nas\\share$\\Fotos", BaseRefusal::kNone},  // a share is a root
      // Wherever the temporary folder lies, what lies below it is the user's.
      {true, u"C:\\Users\\Ann\\AppData\\Local\\Temp\\x", BaseRefusal::kNone},
  };
  const SystemFolders windows = WindowsFacts();
  const SystemFolders posix = PosixFacts();
  for (const auto& c : kCases) {
    EXPECT_EQ(RefusedBase(c.base, c.windows ? windows : posix, mark_of), c.expected)
        << Utf8Of(fs::path(std::u16string(c.base)));
  }
  // Nothing to ask: nothing counts as hidden.
  EXPECT_EQ(RefusedBase(u"/home/ann/.config", PosixFacts()), BaseRefusal::kNone);
}

TEST(SystemFolders, KnowsTheFoldersItKeeps) {
  static const struct {
    bool windows;
    std::u16string_view path;
    bool kept;
  } kCases[] = {
      {true, u"C:\\Users\\Ann\\Pictures", true},
      {true, u"C:\\USERS\\ANN\\PICTURES\\", true},
      {true, u"\\\\?\\D:\\redirected\\documents", true},
      {true, u"D:\\Redirected\\Documents\\Album", false},
      {true, u"C:\\Users\\Ann\\Pictures 2", false},
      {false, u"/home/ann/Bilder", true},
      {false, u"/home/ann/bilder", false},
      {false, u"/home/ann/Bilder/2024", false},
      // A camera's or a phone's pictures, at the root of its card or drive.
      {true, u"E:\\DCIM", true},
      {true, u"e:\\dcim\\", true},
      {true, u"\\\\?\\F:\\DCIM", true},
      {true, u"E:\\Photos\\DCIM", false},
      {true, u"E:\\DCIM\\100CANON", false},
      {true, u"E:\\DCIM2", false},
      {false, u"/media/ann/CARD/DCIM", true},
      {false, u"/media/ann/CARD/dcim", true},  // a FAT card shown in lower case
      {false, u"/mnt/my card/DCIM", true},
      {false, u"/DCIM", true},
      {false, u"/media/ann/CARD/Photos/DCIM", false},
      {false, u"/media/ann/DCIM", false},  // /media/ann is no volume root here
      {false, u"/home/ann/DCIM", false},
  };
  const SystemFolders windows = WindowsFacts();
  const SystemFolders posix = PosixFacts();
  for (const auto& c : kCases) {
    EXPECT_EQ(IsKeptFolder(c.path, c.windows ? windows : posix), c.kept)
        << Utf8Of(fs::path(std::u16string(c.path)));
  }
  // Letters beyond ASCII fold as the file system folds them.
  SystemFolders accented = windows;
  accented.kept = {u"C:\\Users\\J\u00D6RG\\\u0424\u043E\u0442\u043E"};
  EXPECT_TRUE(IsKeptFolder(u"c:\\users\\j\u00F6rg\\\u0444\u043E\u0442\u043E", accented));
}

TEST(SystemFolders, ReadsUserDirsAsXdgUserDirDoes) {
  static const struct {
    const char* label;
    const char* text;
    std::vector<std::string> folders;
  } kCases[] = {
      {"relative to $HOME, absolute, a comment",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_PICTURES_DIR=\"/data/Bilder\"\n",
       {"/home/ann/Desktop", "/data/Bilder"}},
      {"blanks around, escapes inside",
       "  XDG_MUSIC_DIR = \"$HOME/My \\\"Music\\\"\"\n\tXDG_VIDEOS_DIR=\"$HOME/a\\\\b\"",
       {"/home/ann/My \"Music\"", "/home/ann/a\\b"}},
      {"$HOME itself disables the folder",
       "XDG_TEMPLATES_DIR=\"$HOME/\"\nXDG_DOWNLOAD_DIR=\"$HOME\"\n",
       {}},
      {"neither $HOME nor absolute, no quotes, not XDG_",
       "XDG_DOCUMENTS_DIR=\"Documents\"\nXDG_MUSIC_DIR=$HOME/Music\nFOO_DIR=\"/x\"\n# "
       "XDG_A_DIR=\"/y\"\n",
       {}},
      {"an unclosed quote runs to the end of the line",
       "XDG_PUBLICSHARE_DIR=\"$HOME/Public\n",
       {"/home/ann/Public"}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ParseUserDirs(c.text, "/home/ann"), c.folders) << c.label;
  }
}

TEST(SystemFolders, ReadsMountPointsAsTheKernelWritesThem) {
  static const struct {
    const char* label;
    const char* text;
    std::vector<std::string> points;
  } kCases[] = {
      {"two mounts",
       "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
       "36 22 8:17 / /media/ann/CARD rw,nosuid shared:20 - vfat /dev/sdb1 rw\n",
       {"/", "/media/ann/CARD"}},
      {"a space, a tab, a backslash and a newline escaped",
       "40 22 8:33 / /mnt/my\\040card\\011x\\134y\\012z rw - exfat /dev/sdc1 rw",
       {"/mnt/my card\tx\\y\nz"}},
      {"a bind mount's root is not its mount point",
       "41 22 8:1 /srv/photos /home/ann/photos rw - ext4 /dev/sda1 rw\n",
       {"/home/ann/photos"}},
      {"lines too short or not a path", "1 2 3\n\n5 6 7:8 / relative rw\n", {}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ParseMountPoints(c.text), c.points) << c.label;
  }
}

// This machine's own folders, as the environment names them too.
class ThisMachine {
 public:
  ThisMachine() : facts_(ReadSystemFolders()) {}

  const SystemFolders& facts() const { return facts_; }
  BaseRefusal Refusal(const std::string& path) const { return RefusedBase(Absolute(path), facts_); }
  bool Kept(const std::string& path) const { return IsKeptFolder(Absolute(path), facts_); }
  static std::string Env(const char* name) { return test::GetEnv(name).value_or(""); }

 private:
  // The full path, as the pass judges a library: links resolved where it
  // exists (Linux), "." and ".." resolved.
  static std::u16string Absolute(const std::string& path) {
    return MakeAbsolute(test::PathOf(Utf8Path(path))).value().ForDisplay();
  }

  SystemFolders facts_;
};

void ExpectWindowsFolders(const ThisMachine& machine) {
  const std::string windows = ThisMachine::Env("SystemRoot");
  const std::string profile = ThisMachine::Env("USERPROFILE");
  const std::string program_files = ThisMachine::Env("ProgramFiles");
  const std::string local = ThisMachine::Env("LOCALAPPDATA");
  ASSERT_GE(windows.size(), 3u);
  EXPECT_EQ(machine.Refusal(windows), BaseRefusal::kSystemFolder) << windows;
  EXPECT_EQ(machine.Refusal(program_files), BaseRefusal::kSystemFolder);
  EXPECT_EQ(machine.Refusal(windows.substr(0, 3)), BaseRefusal::kSystemRoot) << windows;
  EXPECT_EQ(machine.Refusal(profile), BaseRefusal::kUserHome) << profile;
  EXPECT_EQ(machine.Refusal(profile + "\\Documents"), BaseRefusal::kNone);
  EXPECT_EQ(machine.Refusal(profile + "\\Pictures\\Fotos"), BaseRefusal::kNone);
  // An .exe saved into a program's folder renames nothing there.
  for (const std::string& inside :
       {windows + "\\System32", program_files + "\\SomeApp",
        ThisMachine::Env("ProgramData") + "\\x", ThisMachine::Env("APPDATA") + "\\SomeApp",
        local + "\\x\\y", local + "Low\\x"}) {
    EXPECT_EQ(machine.Refusal(inside), BaseRefusal::kInsideSystemFolder) << inside;
  }
  EXPECT_EQ(machine.Refusal(ThisMachine::Env("APPDATA")), BaseRefusal::kSystemFolder);
  // Folders Wine knows too: LocalLow and the Public ones.
  const std::string public_folder = ThisMachine::Env("PUBLIC");
  ASSERT_FALSE(public_folder.empty());
  EXPECT_TRUE(machine.Kept(local + "Low")) << local;
  EXPECT_TRUE(machine.Kept(public_folder)) << public_folder;
  EXPECT_TRUE(machine.Kept(public_folder + "\\Pictures")) << public_folder;
  EXPECT_TRUE(machine.Kept(public_folder + "\\Documents")) << public_folder;
  for (const std::u16string& path : machine.facts().kept) EXPECT_FALSE(path.empty());
  // The folders Windows 10 keeps in Pictures and OneDrive's own, named on
  // disk in English whatever the language shown: on a real PC the last part
  // of a kept path, which Wine 8 does not know at all.
  const auto kept_named = [&machine](std::u16string_view name) {
    const std::vector<std::u16string>& kept = machine.facts().kept;
    return std::any_of(kept.begin(), kept.end(), [&](const std::u16string& path) {
      const std::u16string key = PathKey(path, PathStyle::kWindows);
      return key.size() > name.size() && key.ends_with(name) &&
             key[key.size() - name.size() - 1] == u'\\';
    });
  };
  static const std::u16string_view kInPictures[] = {u"SCREENSHOTS", u"CAMERA ROLL",
                                                    u"SAVED PICTURES", u"ONEDRIVE"};
  test::ExpectOnRealWindows(
      "Screenshots, Camera Roll, Saved Pictures and OneDrive are kept",
      "Wine 8's SHGetKnownFolderPath does not know them (0x80070002)",
      [&] {
        for (std::u16string_view name : kInPictures) EXPECT_TRUE(kept_named(name));
      },
      [&] {
        for (std::u16string_view name : kInPictures) EXPECT_FALSE(kept_named(name));
      });
}

void ExpectPosixFolders(const ThisMachine& machine) {
  EXPECT_EQ(machine.Refusal("/"), BaseRefusal::kSystemRoot);
  EXPECT_EQ(machine.Refusal("/usr"), BaseRefusal::kSystemFolder);
  EXPECT_EQ(machine.Refusal("/etc/"), BaseRefusal::kSystemFolder);
  EXPECT_EQ(machine.Refusal("/bin"), BaseRefusal::kSystemFolder);  // often a link to /usr/bin
  EXPECT_EQ(machine.Refusal("/home"), BaseRefusal::kSystemFolder);
  EXPECT_EQ(machine.Refusal("/var/tmp"), BaseRefusal::kSystemFolder);
  for (const char* inside : {"/usr/share", "/usr/share/x", "/var/lib/x", "/etc/x", "/proc/self",
                             "/sys/kernel", "/dev/shm", "/run/user", "/boot/grub"}) {
    EXPECT_EQ(machine.Refusal(inside), BaseRefusal::kInsideSystemFolder) << inside;
  }
  for (const char* users : {"/var/tmp/x", "/run/media/ann/CARD", "/media/ann/CARD", "/mnt/photos",
                            "/srv/photos", "/tmp/x"}) {
    EXPECT_EQ(machine.Refusal(users), BaseRefusal::kNone) << users;
  }
  EXPECT_NE(machine.Refusal(ThisMachine::Env("HOME")), BaseRefusal::kNone);
  EXPECT_TRUE(machine.Kept(ThisMachine::Env("HOME")));
  // The root is always mounted.
  const std::vector<std::u16string>& roots = machine.facts().volume_roots;
  EXPECT_NE(std::find(roots.begin(), roots.end(), u"/"), roots.end());
}

TEST(SystemFolders, KnowsThisMachinesFolders) {
  const ThisMachine machine;
  // The temporary folder holds other programs' folders; one below it is the
  // user's (a zip opened in Explorer, or these tests).
  std::string temp = Utf8Of(fs::temp_directory_path());
  while (temp.size() > 1 && (temp.back() == '/' || temp.back() == '\\')) temp.pop_back();
  EXPECT_EQ(machine.Refusal(temp), BaseRefusal::kSystemFolder) << temp;
  EXPECT_EQ(machine.Refusal(temp + "/Fotos"), BaseRefusal::kNone) << temp;
  if (machine.facts().rules == PathStyle::kWindows) {
    ExpectWindowsFolders(machine);
  } else {
    ExpectPosixFolders(machine);
  }
}

}  // namespace
}  // namespace fenmarrow
