// Folders the system or the user's desktop relies on. A subfolder that is one
// of them is never renamed, and a base folder that is one of the dangerous
// ones is refused whole: a program dropped into C:\Users\Ann or $HOME must
// not rename Documents, Downloads or .ssh. The decisions are portable and
// take the machine's facts as an argument; ReadSystemFolders looks them up.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fsquery/file_path.h"

namespace fenmarrow {

// Why a base folder is refused.
enum class BaseRefusal {
  kNone,
  kSystemFolder,        // C:\Windows, Program Files, ProgramData, C:\Users, /usr, /etc, ...
  kUserHome,            // the user's profile folder, $HOME
  kSystemRoot,          // the root of the drive that holds Windows, or "/"
  kInsideSystemFolder,  // below one of the system's trees: C:\Windows\..., AppData\...,
                        // /usr/share/..., /var/lib/...
  kHiddenFolder,        // hidden itself, or below a hidden folder: ~/.config, ~/.local/share
  kInArchive,           // a temporary copy an archive program made to open the program
                        // from inside a zip or rar: %TEMP%\Temp1_x.zip\..., Rar$EXa...
  kCameraCard,          // the root of a camera's card (it holds DCIM), or a camera's
                        // folder there: E:\, E:\DCIM, E:\PRIVATE\AVCHD
};

struct SystemFolders {
  PathStyle rules = PathStyle::kPosix;
  // Never renamed wherever they turn up as a set: known folders, $HOME and
  // the XDG user folders.
  std::vector<std::u16string> kept;
  // Where a disk is mounted (Linux: every mount point). A folder named DCIM
  // there is a camera's or a phone's, as it is at the root of a Windows
  // drive, which needs no listing here.
  std::vector<std::u16string> volume_roots;
  struct Refused {
    std::u16string path;
    BaseRefusal why;
    // Everything below is refused too (kInsideSystemFolder): a program saved
    // into C:\Program Files\SomeApp or /usr/share/x must not rename a thing.
    bool tree = false;
  };
  // Base folders the pass refuses; the first entry that matches gives why.
  std::vector<Refused> refused;
  // Places below a refused tree where users keep their own things (/var/tmp,
  // the user's temporary folder, /run/media where cards are mounted, a home
  // that /home links to below /var): what lies below them is no system's.
  // Refused entries that match exactly still are.
  std::vector<std::u16string> allowed_trees;
  // The temporary folders archive programs open a program from inside an
  // archive in: the user's temporary folder (Windows), /tmp, /var/tmp and
  // $TMPDIR (Linux).
  std::vector<std::u16string> temp_folders;
};

// How the platform marks a folder hidden.
enum class HiddenMark {
  kNone,
  kHidden,  // a name beginning with "." (Linux), the hidden attribute (Windows)
  kSystem,  // the system attribute (Windows)
};

// Whether the pass must refuse `base` (its full path), and why: a refused
// folder itself, then a folder below a refused tree (unless it lies in an
// allowed one), then a copy that an archive program made in a temporary
// folder (InArchiveCopy), then a base that is hidden or lies below a hidden
// folder as `mark_of` tells for each folder on the way. Roots do not count (the root
// of a Windows drive carries both marks), nor do the folders above an
// allowed tree, nor the system mark of a kept folder (Windows may set it on
// Pictures to show its desktop.ini). An empty `mark_of` looks at nothing.
// (u"C:\\Windows", facts of a PC on C:) → kSystemFolder; (u"E:\\", ...) → kNone;
// (u"/usr/share/x", Linux facts) → kInsideSystemFolder;
// (u"/home/ann/.config", Linux facts, dot names hidden) → kHiddenFolder.
BaseRefusal RefusedBase(std::u16string_view base, const SystemFolders& facts,
                        const std::function<HiddenMark(std::u16string_view folder)>& mark_of = {});

// Whether `base` lies in a folder that an archive program made in one of
// the temporary folders to open a program straight from an archive, which
// it deletes once the program ends: Explorer's Temp1_x.zip, WinRAR's
// Rar$EXa…, 7-Zip's 7zO…, Bandizip's BNZ.…, HaoZip's HZ$…, 360's 360zip$….
// (u"C:\Users\ann\AppData\Local\Temp\Temp1_写真集.zip\写真集", facts with that
// temp folder) → true; (u"C:\Users\ann\AppData\Local\Temp\Fotos") → false.
bool InArchiveCopy(std::u16string_view base, const SystemFolders& facts);

// Whether `base` is a camera's card or a camera's folder on one: a volume
// root (a drive's root, a mounted volume) that holds a DCIM folder, or the
// folders cameras write at such a root (DCIM, MISC, PRIVATE, AVCHD, MP_ROOT)
// or anything below them. Renaming anything there would hide the pictures
// and videos from the camera. `is_folder` tells whether a folder exists.
// (u"E:\" holding DCIM) → true; (u"E:\PRIVATE\AVCHD") → true;
// (u"E:\Trips" on that card) → false; (u"E:\" with no DCIM) → false.
bool OnCameraCard(std::u16string_view base, const SystemFolders& facts,
                  const std::function<bool(std::u16string_view folder)>& is_folder);

// How this platform marks the folder at `path` (a full path): its name on
// Linux, its attributes on Windows; kNone when they cannot be read.
HiddenMark ReadHiddenMark(std::u16string_view path);

// Whether the folder at `path` (a full path) is one the system relies on: a
// kept folder, or a DCIM folder (any letter case) at the root of a drive or
// a volume, where cameras look for their pictures.
// (u"C:\\Users\\Ann\\Pictures", facts for Ann) → true; (u"E:\\DCIM", any) → true;
// (u"/media/ann/CARD/DCIM", facts with the volume root /media/ann/CARD) → true.
bool IsKeptFolder(std::u16string_view path, const SystemFolders& facts);

// The folders an XDG user-dirs file names, with xdg-user-dir's reading:
// lines XDG_<NAME>_DIR="$HOME/<path>" or XDG_<NAME>_DIR="/<path>", backslash
// escapes, '#' comments; a value that is $HOME itself disables that folder
// and names nothing. ("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/ann")
// → {"/home/ann/Bilder"}.
std::vector<std::string> ParseUserDirs(std::string_view text, std::string_view home);

// The mount points a /proc/self/mountinfo text lists (its fifth field), with
// the kernel's octal escapes undone. "36 35 98:0 / /media/ann/MY\040CARD rw
// - vfat /dev/sdb1 rw\n" → {"/media/ann/MY CARD"}.
std::vector<std::string> ParseMountPoints(std::string_view mountinfo);

// This machine's and this user's folders. Windows: the known folders of
// SHGetKnownFolderPath. Linux: $HOME, the XDG user folders from
// $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config) and the top-level
// system folders.
SystemFolders ReadSystemFolders();

}  // namespace fenmarrow
