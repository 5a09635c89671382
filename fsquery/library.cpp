#include "fsquery/library.h"

#include "fsquery/path_key.h"

namespace fenmarrow {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string FolderIdentity::Text() const {
  if (!known) return "";
  std::string text;
  for (int shift = 60; shift >= 0; shift -= 4) text += kHexDigits[(volume >> shift) & 0xF];
  text += ':';
  for (const std::uint8_t byte : file) {
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0xF];
  }
  return text;
}

FolderIdentity FolderIdentity::FromText(std::string_view text) {
  FolderIdentity identity;
  if (text.size() != 16 + 1 + 32 || text[16] != ':') return {};
  for (std::size_t i = 0; i < 16; ++i) {
    const int digit = HexValue(text[i]);
    if (digit < 0) return {};
    identity.volume = (identity.volume << 4) | static_cast<std::uint64_t>(digit);
  }
  for (std::size_t i = 0; i < 16; ++i) {
    const int high = HexValue(text[17 + 2 * i]);
    const int low = HexValue(text[18 + 2 * i]);
    if (high < 0 || low < 0) return {};
    identity.file[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  identity.known = true;
  return identity;
}

FolderIdentity IdentityFromIds(std::uint64_t volume, const std::array<std::uint8_t, 16>& file,
                               std::u16string_view file_system) {
  const auto folded = [](std::u16string_view name) {
    std::u16string upper(name);
    for (char16_t& c : upper) {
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
