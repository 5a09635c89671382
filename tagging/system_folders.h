// Folders the system or the user's desktop relies on. A subfolder that is one
// of them is never renamed, and a base folder that is one of the dangerous
// ones is refused whole: a program dropped into C:\Users\Ann or $HOME must
// not rename Documents, Downloads or .ssh. The decisions are portable and
// take the machine's facts as an argument; ReadSystemFolders looks them up.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fsquery/file_path.h"

namespace fenmarrow {

// How paths are compared.
enum class PathRules {
  kWindows,  // '\\' or '/', letter case ignored, \\?\ prefixes dropped
  kPosix,    // '/', exact bytes
};

// Why a base folder is refused.
enum class BaseRefusal {
  kNone,
  kSystemFolder,  // C:\Windows, Program Files, ProgramData, C:\Users, /usr, /etc, ...
  kUserHome,      // the user's profile folder, $HOME
  kSystemRoot,    // the root of the drive that holds Windows, or "/"
};

struct SystemFolders {
  PathRules rules = PathRules::kPosix;
  // Never renamed wherever they turn up as a set: known folders, $HOME and
  // the XDG user folders.
  std::vector<std::u16string> kept;
  struct Refused {
    std::u16string path;
    BaseRefusal why;
  };
  // Base folders the pass refuses; the first entry that matches gives why.
  std::vector<Refused> refused;
};

// The comparable form of a path: separators unified and single, no trailing
// separator but a root's, no \\?\ or \\?\UNC\ prefix, and on Windows letters
// folded to upper case.
// (u"\\\\?\\c:\\Users\\ann\\", kWindows) → u"C:\\USERS\\ANN";
// (u"//home//ann/", kPosix) → u"/home/ann"; (u"c:/", kWindows) → u"C:\\".
std::u16string PathKey(std::u16string_view path, PathRules rules);

// Whether the pass must refuse `base` (its full path), and why.
// (u"C:\\Windows", facts of a PC on C:) → kSystemFolder; (u"E:\\", ...) → kNone.
BaseRefusal RefusedBase(std::u16string_view base, const SystemFolders& facts);

// Whether the folder at `path` (a full path) is one the system relies on.
// (u"C:\\Users\\Ann\\Pictures", facts for Ann) → true.
bool IsKeptFolder(std::u16string_view path, const SystemFolders& facts);

// The folders an XDG user-dirs file names, with xdg-user-dir's reading:
// lines XDG_<NAME>_DIR="$HOME/<path>" or XDG_<NAME>_DIR="/<path>", backslash
// escapes, '#' comments; a value that is $HOME itself disables that folder
// and names nothing. ("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/ann")
// → {"/home/ann/Bilder"}.
std::vector<std::string> ParseUserDirs(std::string_view text, std::string_view home);

// This machine's and this user's folders. Windows: the known folders of
// SHGetKnownFolderPath. Linux: $HOME, the XDG user folders from
// $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config) and the top-level
// system folders.
SystemFolders ReadSystemFolders();

// The full path of `folder` as UTF-16 to compare with the facts: absolute,
// with links resolved where the platform can. An empty string when it is no
// valid text.
std::u16string ComparablePath(const FilePath& folder);

// The key two spellings of one folder share: PathKey of ComparablePath, in
// this platform's rules. On Windows "d:/图库/", "D:\\图库" and "D:\\PHOTOS~1"
// (for D:\\Photos 2020) give the key of their folder; on Linux "/a/./b/"
// and a link to /a/b give "/a/b".
std::u16string ComparableKey(const FilePath& folder);

}  // namespace fenmarrow
