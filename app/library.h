// The library: the folder whose subfolders a click or a command tags, where
// it comes from (the program's folder, a folder given or dropped, one the
// user chooses), and whether it can be used. Neither Qt nor windows.h here.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "fsquery/file_path.h"
#include "fsquery/library.h"

namespace fenmarrow {

// The library a click tags, resolved once where it enters the program (the
// command line, a drop, the chooser, start-up) and carried as a value down
// to the pass. It is never made the current directory: that would hold the
// folder (no renaming it, no ejecting its disk) and, on most PCs, fail for
// a path of 260 characters or more.
struct BaseFolderState {
  enum class Status {
    kEntered,        // a folder: `library` holds it once resolved
    kNoProgramPath,  // the platform did not give the program's own path
    kNoFolderPart,   // the path has no folder part
    kCannotEnter,    // the folder named is not there (or is no folder)
    kNotChosen,      // the user was asked for the library and chose none
  };
  Status status = Status::kNoProgramPath;
  FilePath folder;  // the folder tried, for the message; may be empty
  // The library, resolved (Library::Open): with kEntered, once start-up
  // picked it; never without.
  std::optional<Library> library;

  // kEntered with the library resolved: what a pass can work on.
  bool ready() const { return status == Status::kEntered && library.has_value(); }
};

// The library at `folder`, taken relative to the current directory and
// resolved once (Library::Open): {kEntered, its path, the library} when it
// is a folder, else {kCannotEnter, `folder`}. "photos" in /home/ann →
// {kEntered, "/home/ann/photos"}; "/no/such" → {kCannotEnter, "/no/such"}.
BaseFolderState LibraryAt(const FilePath& folder);

// `state` with its library resolved, when it names a folder that was not
// resolved yet (the program's own folder, which start-up reads before it
// knows whether it is the library). {kEntered, "/sets"} → {kEntered,
// "/sets", the library}; anything else → unchanged.
BaseFolderState Resolved(BaseFolderState state);

// Start-up of a program that may have been started from a desktop menu
// rather than from inside its library (Linux). A folder given when the
// program was started is the library, taken relative to the current
// directory (MakeAbsolute). Without one, the program's folder is, as on
// Windows, unless it holds no subfolders (a program installed in /usr/bin):
// then `ask` is called once for the library, and nullopt from it means the
// user chose none. The current directory stays as it is.
// (program {kEntered, "/sets"} with subfolders, none given) → unchanged;
// (program {kEntered, "/usr/bin"}, none given, ask → u"/photos") →
// {kEntered, "/photos"}; (…, ask → nullopt) → {kNotChosen, ""};
// (any, given "/photos") → {kEntered, "/photos"} without asking.
BaseFolderState EnterLibrary(const BaseFolderState& program_folder,
                             const std::optional<FilePath>& given,
                             const std::function<std::optional<std::u16string>()>& ask);

}  // namespace fenmarrow
