#include "test_support/files.h"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <vector>

#include "test_support/platform_fixture.h"
#include "text/natural_order.h"
#include "text/utf8.h"

namespace fenmarrow::test {

::testing::AssertionResult MakeFolders(const std::filesystem::path& path) {
  // Piece by piece through the literal form, so that long paths and names
  // that end with a dot or a space work on Windows too.
  std::filesystem::path partial;
  for (const std::filesystem::path& piece : path) {
    partial /= piece;
    std::error_code error;
    if (partial.has_relative_path() && !std::filesystem::is_directory(Literal(partial), error)) {
      if (::testing::AssertionResult made = MakeFolderExact(partial); !made) return made;
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult MakeFile(const std::filesystem::path& path, std::uintmax_t size) {
  if (::testing::AssertionResult made = MakeFolders(path.parent_path()); !made) return made;
  constexpr std::uintmax_t kOwnBytes = 1 << 20;
  if (size > kOwnBytes) return MakeSparseFile(path, size);
  const std::string name = Utf8Of(path) + "#";
  std::string content;
  while (content.size() < size) content += name;
  content.resize(static_cast<std::size_t>(size));
  return MakeFileExact(path, content);
}

std::set<std::string> Names(const std::filesystem::path& folder) {
  std::vector<FolderEntry> entries;
  const ::testing::AssertionResult listed = ListFolder(folder, &entries);
  EXPECT_TRUE(listed) << "cannot list " << folder;
  std::set<std::string> names;
  for (const FolderEntry& entry : entries) {
    names.insert(entry.utf8.value_or("<no text>") + (entry.kind == EntryKind::kFolder ? "/" : ""));
  }
  return names;
}

namespace {
[[maybe_unused]] std::u16string Shown(const std::string& name) { return Utf8ToUtf16Lenient(name); }
[[maybe_unused]] std::u16string Shown(const std::wstring& name) {
  return std::u16string(name.begin(), name.end());
}
}  // namespace

std::u16string ShownName(const NativeName& name) { return Shown(name); }

void SortAsListed(std::vector<FolderEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
    if (const int order = NaturalCompare(ShownName(a.name), ShownName(b.name))) return order < 0;
    return a.name < b.name;
  });
}

std::vector<std::string> ListingOrder(const std::filesystem::path& folder) {
  std::vector<FolderEntry> entries;
  const ::testing::AssertionResult listed = ListFolder(folder, &entries);
  EXPECT_TRUE(listed) << "cannot list " << folder;
  SortAsListed(entries);
  std::vector<std::string> names;
  for (const FolderEntry& entry : entries) names.push_back(entry.utf8.value_or("<no text>"));
  return names;
}

}  // namespace fenmarrow::test
