// The program's own folder: the library when the program sits inside one,
// which is how most users run it, and the folder start-up makes current.
// ProgramFolder and EnterProgramFolder are portable; the platform files
// read the program's path and enter the folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/library.h"
#include "fsquery/file_path.h"

namespace fenmarrow {

// The folder that holds the program file: the path cut before its last
// separator. A program in a drive root or in "/" keeps the root's separator,
// because "D:" alone would name the drive's current directory, not its root.
// (u"C:\\相册\\fenmarrow.exe", kWindows) → u"C:\\相册";
// (u"D:\\fenmarrow.exe", kWindows) → u"D:\\"; (u"/fenmarrow", kPosix) → u"/";
// a path without a separator → u"".
std::u16string ProgramFolder(std::u16string_view program_path, PathStyle style);

// Reads the program's path from the platform, cuts off the file name and
// makes the folder current, so that nothing the program opens later is
// relative to wherever a launcher started it; the folder is the library if
// it is a folder, whether or not it could be entered, and is resolved only
// once start-up knows it is the one used (Resolved). In a
// program at /sets/fenmarrow → {kEntered, "/sets", no library yet} and the
// current directory is /sets.
BaseFolderState EnterProgramFolder();

// --- The platform's part --------------------------------------------------

// The full path of the running program file, of any length; nullopt when the
// platform does not give it. On Linux from /proc/self/exe, which must be UTF-8.
// → u"C:\\相册\\fenmarrow.exe" or u"/home/ann/相册/fenmarrow".
std::optional<std::u16string> ReadProgramPath();

// Makes the folder the process's current directory. u"/tmp" → true; a
// missing folder or u"" → false, and the current directory stays as it was.
bool EnterFolder(std::u16string_view folder);

}  // namespace fenmarrow
