#include "fsquery/library.h"

#include "fsquery/path_key.h"

namespace fenmarrow {
namespace {

std::optional<std::u16string> KeyOf(const FilePath& path) {
  const std::optional<std::u16string> text = NameToUtf16(path.value());
  if (!text) return std::nullopt;
  return PathKey(*text, kNativePathStyle);
}

}  // namespace

Library::Library(FilePath path, FilePath final_path, FolderIdentity identity)
    : path_(std::move(path)),
      final_path_(std::move(final_path)),
      key_(KeyOf(final_path_)),
      path_key_(KeyOf(path_)),
      identity_(identity) {}

bool Library::IsSameFolder(const FilePath& folder, const FolderIdentity& identity) const {
  if (identity_.known && identity == identity_) return true;
  const std::optional<std::u16string> key = KeyOf(folder);
  return key && (key == key_ || key == path_key_);
}

}  // namespace fenmarrow
