#include "fsquery/folder_reader.h"

namespace fenmarrow {
namespace {

// From winnt.h, by value: this file is built for Linux too.
constexpr std::uint32_t kAttributeDirectory = 0x10;
constexpr std::uint32_t kAttributeDevice = 0x40;
constexpr std::uint32_t kAttributeReparsePoint = 0x400;
// The tag bit of junctions, symbolic links and other entries that name
// another entry.
constexpr std::uint32_t kNameSurrogateTag = 0x20000000;
// Entries that are neither files nor folders, though their tags lack that
// bit: an AF_UNIX socket, and a FIFO, character or block device made in WSL.
constexpr std::uint32_t kNoFileTags[] = {
    0x80000023,  // IO_REPARSE_TAG_AF_UNIX
    0x80000024,  // IO_REPARSE_TAG_LX_FIFO
    0x80000025,  // IO_REPARSE_TAG_LX_CHR
    0x80000026,  // IO_REPARSE_TAG_LX_BLK
};

bool IsNoFileTag(std::uint32_t tag) {
  for (const std::uint32_t known : kNoFileTags) {
    if (tag == known) return true;
  }
  return false;
}

}  // namespace

EntryKind WindowsEntryKind(std::uint32_t attributes, std::uint32_t reparse_tag,
                           bool dot_or_dot_dot) {
  if ((attributes & kAttributeReparsePoint) && !dot_or_dot_dot &&
      ((reparse_tag & kNameSurrogateTag) || IsNoFileTag(reparse_tag))) {
    return EntryKind::kOther;
  }
  if (attributes & kAttributeDirectory) return EntryKind::kDirectory;
  if (attributes & kAttributeDevice) return EntryKind::kOther;
  return EntryKind::kFile;
}

}  // namespace fenmarrow
