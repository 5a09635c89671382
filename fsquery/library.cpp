/*
 * Turns a volume's ids into a folder identity and decides whether a recorded folder is this
 * library. Identities from FAT-family volumes, or with a zero volume or file id, come back
 * unknown. IsSameFolder first tries a known identity, then falls back to path keys, which the
 * constructor computes once.
 */
#include "fsquery/library.h"

#include "fsquery/path_key.h"

namespace fenmarrow {

FolderIdentity IdentityFromIds(std::uint64_t volume, const std::array<std::uint8_t, 16>& file,
                               std::u16string_view file_system) {
  const auto folded = [](std::u16string_view name) {
    std::u16string upper(name);
    for (char16_t& c : upper) {
      // Only ASCII letters are folded, which is enough for names such as "exFAT" → "EXFAT".
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return upper;
  };
  const std::u16string name = folded(file_system);
  // FAT, FAT12, FAT16, FAT32 and exFAT.
  if (name.starts_with(u"FAT") || name == u"EXFAT") return {};
  bool some_id = false;
  for (const std::uint8_t byte : file) some_id = some_id || byte != 0;
  if (volume == 0 || !some_id) return {};
  FolderIdentity identity;
  identity.known = true;
  identity.volume = volume;
  identity.file = file;
  return identity;
}

namespace {

std::optional<std::u16string> KeyOf(const FilePath& path) {
  const std::optional<std::u16string> text = NameToUtf16(path.value());
  if (!text) return std::nullopt;
  return PathKey(*text, kNativePathStyle);
}

}  // namespace

// key_ reads final_path_, not the moved-from argument. This relies on final_path_ being declared,
// and so initialised, before key_.
Library::Library(FilePath path, FilePath final_path, FolderIdentity identity)
    : path_(std::move(path)),
      final_path_(std::move(final_path)),
      key_(KeyOf(final_path_)),
      path_key_(KeyOf(path_)),
      identity_(identity) {}

bool Library::IsSameFolder(const FilePath& folder, const FolderIdentity& identity) const {
  // An unknown identity is all zeros, so two unknown identities compare equal. The known test
  // keeps them from matching.
  if (identity_.known && identity == identity_) return true;
  const std::optional<std::u16string> key = KeyOf(folder);
  // A nullopt key never matches, even another nullopt.
  return key && (key == key_ || key == path_key_);
}

}  // namespace fenmarrow
