/*
 * Captures a base folder before and after a pass and checks that nothing was lost, then checks the
 * completion box the front-end would show. Take records each subfolder as a sorted list of
 * entries, each with a size code and an FNV-1a hash. ExpectNothingLost compares these lists as
 * multisets, without names, so a renamed set still matches its old content. RunPassIn runs the
 * pass and builds the box text, which the ExpectBox checks then match against the report's
 * failures.
 */
#include "faults/fault_checks.h"

#include <algorithm>

#include "app/window/reasons.h"
#include "app/window/window_texts.h"
#include "fsquery/file_path.h"
#include "test_support/native_path.h"
#include "text/utf8.h"

namespace fenmarrow::faults {
namespace {

namespace fs = std::filesystem;

// The units of a name on disk: UTF-8 bytes on Linux, UTF-16 on Windows.
[[maybe_unused]] std::optional<std::u16string> UnitsOf(const std::string& utf8) {
  // Gives nullopt when the bytes are not valid UTF-8. Only one overload fits Native on a given
  // platform, hence [[maybe_unused]].
  return Utf8ToUtf16(utf8);
}
[[maybe_unused]] std::optional<std::u16string> UnitsOf(const std::wstring& wide) {
  // Copies each wchar_t unit unchanged, so the text is only judged later by Utf16ToUtf8.
  return std::u16string(wide.begin(), wide.end());
}

// 64-bit FNV-1a: each byte is XORed in, then the hash is multiplied by the prime, both mod 2^64.
std::uint64_t Fnv1a(const void* data, std::size_t size,
                    std::uint64_t hash = 14695981039346656037ull) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211u;
  return hash;
}

std::uint64_t HashText(const Native& text) {
  // Hashes the string's raw units, so a link target on Windows is hashed as UTF-16 bytes in
  // machine order.
  return Fnv1a(text.data(), text.size() * sizeof(text[0]));
}

// A file as an entry: its size and the hash of its bytes, or -4 when it
// cannot be read.
Entry FileEntry(const fs::path& path, const Native& relative) {
  std::string content;
  // An unreadable file still gets an entry (-4, hash 0), so the comparison still sees it exist
  // under the same path.
  if (!test::ReadFileExact(path, &content)) return {relative, -4, 0};
  return {relative, static_cast<std::int64_t>(content.size()),
          Fnv1a(content.data(), content.size())};
}

// Records what is below `folder`, by paths relative to the set.
void Walk(const fs::path& folder, const Native& prefix, Fingerprint& out) {
  std::vector<test::FolderEntry> entries;
  // A folder that cannot be listed becomes a single -3 entry under its own prefix, and its content
  // is not walked.
  if (!test::ListFolder(folder, &entries)) {
    out.push_back({prefix, -3, 0});
    return;
  }
  for (const test::FolderEntry& entry : entries) {
    const fs::path path = folder / fs::path(entry.name);
    const Native relative = prefix + entry.name;
    switch (entry.kind) {
      case test::EntryKind::kLink:
        out.push_back({relative, -2, HashText(test::LinkTarget(path))});
        break;
      case test::EntryKind::kOther:
        out.push_back({relative, -5, 0});
        break;
      case test::EntryKind::kFolder:
        out.push_back({relative, -1, 0});
        // The prefix gets a separator, so nested entries read like "sub/x.jpg" while the folder's
        // own entry has none.
        Walk(path, relative + Native(1, fs::path::preferred_separator), out);
        break;
      case test::EntryKind::kFile:
        out.push_back(FileEntry(path, relative));
        break;
    }
  }
}

}  // namespace

std::optional<std::string> ExactUtf8(const Native& name) {
  const std::optional<std::u16string> units = UnitsOf(name);
  if (!units) return std::nullopt;
  return Utf16ToUtf8(*units);
}

// A multiset keeps two sets with equal content apart by count, and leaving out the names lets a
// renamed set match.
std::multiset<Fingerprint> Snapshot::Contents() const {
  std::multiset<Fingerprint> contents;
  for (const auto& [name, fingerprint] : sets) contents.insert(fingerprint);
  return contents;
}

Snapshot Take(const fs::path& base) {
  Snapshot snapshot;
  std::vector<test::FolderEntry> entries;
  const ::testing::AssertionResult listed = test::ListFolder(base, &entries);
  EXPECT_TRUE(listed) << "cannot list " << base;
  for (const test::FolderEntry& entry : entries) {
    if (entry.kind == test::EntryKind::kFolder) {
      Fingerprint& fingerprint = snapshot.sets[entry.name];
      Walk(base / fs::path(entry.name), Native(), fingerprint);
      // Sorting makes the fingerprint independent of the order the folder listing returns.
      std::sort(fingerprint.begin(), fingerprint.end());
    } else if (entry.kind == test::EntryKind::kLink) {
      snapshot.loose.insert({entry.name, -2, HashText(test::LinkTarget(base / entry.name))});
    } else {
      snapshot.loose.insert(FileEntry(base / fs::path(entry.name), entry.name));
    }
  }
  return snapshot;
}

void ExpectNothingLost(const Snapshot& before, const Snapshot& after) {
  // Catches a set that is gone or new. A merge also shows here: A:[x] and B:[y] becoming one
  // folder with [x, y] gives 2 sets against 1.
  EXPECT_EQ(before.sets.size(), after.sets.size()) << "a folder vanished or appeared";
  std::string changed;
  const std::multiset<Fingerprint> contents_after = after.Contents();
  for (const auto& [name, fingerprint] : before.sets) {
    // Only for the message: it names each old set whose exact content exists nowhere afterwards.
    if (contents_after.count(fingerprint) == 0) {
      changed += "\n  " + ExactUtf8(name).value_or("<no text>") + " (" +
                 std::to_string(fingerprint.size()) + " entries)";
    }
  }
  EXPECT_TRUE(before.Contents() == contents_after)
      << "the content of the sets changed (a file lost, changed or moved, or two sets merged):"
      << changed;
  EXPECT_TRUE(before.loose == after.loose) << "a file beside the sets changed";
}

std::vector<std::string> LeftAloneExactNames(const Snapshot& before, const Snapshot& after) {
  std::vector<std::string> names;
  for (const auto& [name, fingerprint] : before.sets) {
    const auto found = after.sets.find(name);
    // A set counts as left alone only when both its name and its content are unchanged. Names that
    // are not valid text are skipped, because the box cannot show them as they are.
    if (found == after.sets.end() || found->second != fingerprint) continue;
    if (const auto utf8 = ExactUtf8(name)) names.push_back(*utf8);
  }
  return names;
}

PassOutcome RunPassIn(const fs::path& base, const PassHooks& hooks) {
  PassOutcome outcome;
  const std::optional<Library> library = Library::Open(test::PathOf(base));
  if (!library) {
    ADD_FAILURE() << "no library at " << base;
    return outcome;
  }
  outcome.report = RunTaggingPass(*library, hooks);
  // A stopped pass shows no box. Counting boxes lets the checks demand exactly one.
  if (outcome.report.ending != PassEnding::kStopped) {
    ++outcome.boxes_shown;
    outcome.box = Utf16ToUtf8(CompletionText(outcome.report)).value_or("<not UTF-16>");
  }
  return outcome;
}

void ExpectBoxListsLeftAlone(const PassOutcome& outcome, std::size_t left_alone,
                             const std::vector<std::string>& names, const char* reason) {
  EXPECT_EQ(outcome.boxes_shown, 1);
  EXPECT_EQ(outcome.report.failures.size(), left_alone);
  if (left_alone == 0) {
    EXPECT_EQ(outcome.box, "Done");
    return;
  }
  // rfind at position 0 tests that the box starts with this text.
  EXPECT_EQ(outcome.box.rfind("Done\n", 0), 0u) << outcome.box;
  // The failures under one header, the folders kept on purpose under another.
  const auto kept = static_cast<std::size_t>(
      std::count_if(outcome.report.failures.begin(), outcome.report.failures.end(),
                    [](const FolderFailure& f) { return KeptOnPurpose(f.reason); }));
  // If a count is 0, its header must be absent, since both finds give npos. Otherwise the first
  // occurrence of the header must carry the count. For example, 3 failures with 1 kept on purpose
  // gives 2 and 1.
  for (const auto& [count, header] : {std::pair{left_alone - kept, "以下文件夹未能重命名（共 "},
                                      std::pair{kept, "以下文件夹保留原名（共 "}}) {
    EXPECT_EQ(outcome.box.find(header + std::to_string(count) + " 个）："),
              count == 0 ? std::string::npos : outcome.box.find(header))
        << outcome.box;
  }
  // Beyond ten names the box only counts them. Each name must start a line and be followed by the
  // full-width colon.
  if (left_alone <= 10) {
    for (const std::string& name : names) {
      EXPECT_NE(outcome.box.find("\n" + name + "："), std::string::npos)
          << name << " is not listed in:\n"
          << outcome.box;
    }
  }
  if (reason != nullptr) {
    EXPECT_NE(outcome.box.find(reason), std::string::npos) << outcome.box;
  }
}

void ExpectBoxSaysEveryRenameRefused(const PassOutcome& outcome, std::size_t refused,
                                     SetVerdict why) {
  EXPECT_EQ(outcome.boxes_shown, 1);
  EXPECT_EQ(outcome.report.renamed, 0);
  EXPECT_EQ(outcome.report.failures.size(), refused);
  for (const FolderFailure& failure : outcome.report.failures) {
    EXPECT_EQ(failure.reason, why);
  }
  // The sentence and the hint depend on why. Write protection points to the switch, and access
  // denied names a different setting on Windows than elsewhere.
  const bool permission = why == SetVerdict::kAccessDenied;
  const std::string sentence =
      permission ? "没有权限重命名这里的文件夹，" : "磁盘处于写保护或只读状态，";
  const std::string cause = !permission              ? "写保护开关"
                            : test::IsWindowsBuild() ? "允许应用通过受控制文件夹访问"
                                                     : "共享或系统安全设置";
  EXPECT_EQ(outcome.box.rfind(
                "Done\n\n" + sentence + std::to_string(refused) + " 个文件夹未能重命名。", 0),
            0u)
      << outcome.box;
  EXPECT_NE(outcome.box.find(cause), std::string::npos) << outcome.box;
  // Refused sets are only counted, so no "以下" list header may appear.
  EXPECT_EQ(outcome.box.find("以下"), std::string::npos) << outcome.box;
}

void ExpectBoxSaysPermissionRefused(const PassOutcome& outcome, std::size_t refused) {
  ExpectBoxSaysEveryRenameRefused(outcome, refused, SetVerdict::kAccessDenied);
}

void Faults::MakeAll(const std::vector<FileSpec>& files) {
  for (const FileSpec& file : files) {
    // A trailing "/" marks an empty folder. It is stripped before the folder is made.
    if (file.path.ends_with('/')) {
      Folder(file.path.substr(0, file.path.size() - 1));
    } else {
      File(file.path, static_cast<std::uintmax_t>(file.size));
    }
  }
}

}  // namespace fenmarrow::faults
