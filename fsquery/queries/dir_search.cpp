#include "fsquery/queries/dir_search.h"

#include <optional>
#include <string>
#include <utility>

#include "fsquery/file_path.h"
#include "fsquery/queries/wildcard.h"
#include "text/codepage.h"

namespace fenmarrow {

const char kPathSeparator = static_cast<char>(FilePath::kSeparator);

struct DirSearchSlot::Search {
  Search(const FilePath& folder, std::u16string wanted)
      : entries(folder, DirEntries::Dots::kInclude), pattern(std::move(wanted)) {}
  DirEntries entries;
  std::optional<DirEntries::Iterator> at;  // empty until the first entry is read
  std::u16string pattern;
};

DirSearchSlot::DirSearchSlot() = default;
DirSearchSlot::~DirSearchSlot() = default;
DirSearchSlot::DirSearchSlot(DirSearchSlot&&) noexcept = default;
DirSearchSlot& DirSearchSlot::operator=(DirSearchSlot&&) noexcept = default;

namespace {

// Starts a search for "folder<separator>pattern"; nullptr when it cannot.
// The text is converted whole before it is split, so that a 0x5C trail byte
// (淺 is 0x9C 0x5C) is never taken for a separator.
std::unique_ptr<DirSearchSlot::Search> StartSearch(const GbkText& search_text) {
  const std::string_view bytes(search_text.data(),
                               std::min(search_text.find('\0'), search_text.size()));
  const auto units = Cp936ToUtf16(bytes, Conversion::kExact);
  if (!units) return nullptr;
  std::size_t slash = units->size();
  while (slash > 0 && !IsSeparator((*units)[slash - 1], kNativePathStyle)) --slash;
  const std::u16string pattern = units->substr(slash);
  // A text ending with the separator names a folder, not entries in it.
  if (pattern.empty()) return nullptr;
  const std::u16string folder_units = slash == 0 ? std::u16string(u".") : units->substr(0, slash);
  const auto folder = FilePath::FromUtf16(folder_units);
  if (!folder) return nullptr;
  auto search = std::make_unique<DirSearchSlot::Search>(*folder, pattern);
  if (search->entries.status() != ReadStatus::kOk) return nullptr;
  return search;
}

bool Passes(const DirEntry& entry, EntryFilter filter) {
  return (entry.kind == EntryKind::kDirectory) == (filter == EntryFilter::kDirectories);
}

}  // namespace

FoundEntry FindDirEntry(const GbkText& search_text, EntryFilter filter, DirSearchSlot& slot) {
  if (!search_text.empty()) {
    slot.search_.reset();
    slot.search_ = StartSearch(search_text);
  }
  if (!slot.search_) return {};
  DirSearchSlot::Search& search = *slot.search_;
  auto& at = search.at;
  for (at ? ++*at : at.emplace(search.entries.begin()); *at != search.entries.end(); ++*at) {
    const DirEntry& entry = **at;
    if (!Passes(entry, filter)) continue;
    // Converted once: the pattern matches the UTF-16 form, the caller gets
    // the code page 936 one.
    const std::optional<std::u16string> units = NameToUtf16(entry.native_name);
    const std::u16string text = units ? *units : NameForDisplay(entry.native_name);
    if (!WildcardMatch(search.pattern, text)) continue;
    Cp936Name name = Cp936NameOf(text, units.has_value());
    return {std::move(name.text), name.exact, entry.native_name, entry.kind};
  }
  slot.search_.reset();
  return {};
}

void FindDirClose(DirSearchSlot& slot) { slot.search_.reset(); }

}  // namespace fenmarrow
