#include "app/library.h"

#include "fsquery/dir_entries.h"

namespace fenmarrow {

BaseFolderState LibraryAt(const FilePath& folder) {
  std::optional<Library> library = Library::Open(folder);
  if (!library) return {BaseFolderState::Status::kCannotEnter, folder, std::nullopt};
  const FilePath path = library->path();
  return {BaseFolderState::Status::kEntered, path, std::move(library)};
}

BaseFolderState Resolved(BaseFolderState state) {
  if (state.status != BaseFolderState::Status::kEntered || state.library) return state;
  return LibraryAt(state.folder);
}

BaseFolderState EnterLibrary(const BaseFolderState& program_folder,
                             const std::optional<FilePath>& given,
                             const std::function<std::optional<std::u16string>()>& ask) {
  if (given) return LibraryAt(*given);
  if (program_folder.status == BaseFolderState::Status::kEntered &&
      HasSubfolders(program_folder.folder)) {
    return Resolved(program_folder);
  }
  const std::optional<std::u16string> chosen = ask();
  if (!chosen || chosen->empty()) return {BaseFolderState::Status::kNotChosen, FilePath(), {}};
  const std::optional<FilePath> path = FilePath::FromUtf16(*chosen);
  if (!path) return {BaseFolderState::Status::kCannotEnter, FilePath(), {}};
  return LibraryAt(*path);
}

}  // namespace fenmarrow
