#include "app/library.h"

#include "fsquery/dir_entries.h"

namespace fenmarrow {

BaseFolderState LibraryAt(const FilePath& folder) {
  const std::optional<FilePath> absolute = MakeAbsolute(folder);
  if (!absolute || !IsFolder(*absolute)) return {BaseFolderState::Status::kCannotEnter, folder};
  return {BaseFolderState::Status::kEntered, *absolute};
}

BaseFolderState EnterLibrary(const BaseFolderState& program_folder,
                             const std::optional<FilePath>& given,
                             const std::function<std::optional<std::u16string>()>& ask) {
  if (given) return LibraryAt(*given);
  if (program_folder.status == BaseFolderState::Status::kEntered &&
      HasSubfolders(program_folder.folder)) {
    return program_folder;
  }
  const std::optional<std::u16string> chosen = ask();
  if (!chosen || chosen->empty()) return {BaseFolderState::Status::kNotChosen, FilePath()};
  const std::optional<FilePath> path = FilePath::FromUtf16(*chosen);
  if (!path) return {BaseFolderState::Status::kCannotEnter, FilePath()};
  return LibraryAt(*path);
}

}  // namespace fenmarrow
