#include "app/start/program_folder.h"

#include "fsquery/dir_entries.h"
#include "fsquery/path_key.h"

namespace fenmarrow {
std::u16string ProgramFolder(std::u16string_view program_path, PathStyle style) {
  return DirNameOf(program_path, style);
}

BaseFolderState EnterProgramFolder() {
  BaseFolderState state;
  const std::optional<std::u16string> path = ReadProgramPath();
  if (!path) {
    state.status = BaseFolderState::Status::kNoProgramPath;
    return state;
  }
  const std::u16string folder = ProgramFolder(*path, kNativePathStyle);
  if (folder.empty()) {
    state.status = BaseFolderState::Status::kNoFolderPart;
    state.folder = FilePath::FromUtf16(*path).value_or(FilePath());
    return state;
  }
  // Entered, so that nothing is left relative to wherever the program was
  // started; a folder too deep to enter on this PC is still the library. It
  // is resolved once start-up knows it is (Resolved).
  EnterFolder(folder);
  const std::optional<FilePath> native = FilePath::FromUtf16(folder);
  if (!native || !IsFolder(*native)) {
    return {BaseFolderState::Status::kCannotEnter, native.value_or(FilePath()), {}};
  }
  return {BaseFolderState::Status::kEntered, *native, {}};
}

}  // namespace fenmarrow
