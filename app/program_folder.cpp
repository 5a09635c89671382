#include "app/program_folder.h"

namespace fenmarrow {
namespace {

// Whether a folder part names a drive without its root: "D:" or "\\?\D:".
bool IsBareDrive(std::u16string_view folder) {
  if (folder.size() < 2 || folder.back() != u':') return false;
  return folder.size() == 2 || (folder.size() == 6 && folder.substr(0, 4) == u"\\\\?\\");
}

}  // namespace

std::u16string ProgramFolder(std::u16string_view program_path, PathStyle style) {
  std::size_t cut = std::u16string_view::npos;
  for (std::size_t i = program_path.size(); i > 0; --i) {
    if (IsSeparator(program_path[i - 1], style)) {
      cut = i - 1;
      break;
    }
  }
  if (cut == std::u16string_view::npos) return u"";
  std::u16string folder(program_path.substr(0, cut));
  if (folder.empty()) {
    // "/fenmarrow": the program sits in the root.
    folder.push_back(program_path[cut]);
  } else if (style == PathStyle::kWindows && IsBareDrive(folder)) {
    folder.push_back(u'\\');
  }
  return folder;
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
  // Entered as it always was, so that nothing is left relative to wherever
  // the program was started; a folder too deep to enter on this PC is still
  // the library.
  EnterFolder(folder);
  const std::optional<FilePath> native = FilePath::FromUtf16(folder);
  if (!native) return {BaseFolderState::Status::kCannotEnter, FilePath()};
  return LibraryAt(*native);
}

}  // namespace fenmarrow
