// Which of the user's own folders a library is: the Desktop, Downloads or
// Documents, where a program started by mistake would tag what is no
// picture set. Neither Qt nor windows.h here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fsquery/file_path.h"
#include "fsquery/library.h"

namespace fenmarrow {

// The user's own folders a library may be, as the system names them.
enum class UserPlace { kNone, kDesktop, kDownloads, kDocuments };

struct UserPlaceFolder {
  UserPlace place;
  FilePath folder;
};

// This user's Desktop, Downloads and Documents, those the system names.
// Windows: the known folders, wherever they were moved. Linux: the XDG user
// folders of $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config), and
// ~/Desktop for a desktop that file leaves unnamed, as xdg-user-dir does.
// (Ann on Windows) → {{kDesktop, u"C:\\Users\\Ann\\Desktop"}, {kDownloads,
// u"C:\\Users\\Ann\\Downloads"}, {kDocuments, u"D:\\文档"}} where she moved
// Documents to D:.
std::vector<UserPlaceFolder> UserPlaceFolders();

// Which of `places` `library` is, however either is written: by the
// library's final path or by the folder's identity (a link to the desktop
// is the desktop); kNone for any other folder, one below them included.
// ("/home/ann/桌面", {{kDesktop, "/home/ann/桌面"}}) → kDesktop;
// ("/home/ann/桌面/相册", same) → kNone.
UserPlace UserPlaceOf(const Library& library, const std::vector<UserPlaceFolder>& places);

// The user's folders named in a user-dirs.dirs text, as ParseUserDirs reads
// it, as UTF-8 paths: XDG_DESKTOP_DIR, XDG_DOWNLOAD_DIR and
// XDG_DOCUMENTS_DIR. A desktop the text leaves unnamed is `home`/Desktop.
// ("XDG_DOWNLOAD_DIR=\"$HOME/下载\"\n", "/home/ann") →
// {{kDesktop, "/home/ann/Desktop"}, {kDownloads, "/home/ann/下载"}}.
struct UserDir {
  UserPlace place;
  std::string folder;
};
std::vector<UserDir> ParseUserPlaces(std::string_view user_dirs, std::string_view home);

}  // namespace fenmarrow
