// The fixture of the journal's tests, for the test binaries that link
// tagging/: a library of picture sets in a tree of the test's own, and a
// rename journal beside it (never inside it), with the passes and undos
// that use them.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "journal/rename_journal.h"
#include "pass/journaled_pass.h"
#include "pass/undo.h"
#include "test_support/native_path.h"
#include "test_support/temp_tree.h"

namespace fenmarrow::test {

class JournalLibrary : public LibraryTest {
 protected:
  void SetUp() override {
    UseBase(root() / Utf8Path("\xE5\x9B\xBE\xE5\xBA\x93"));  // 图库
    journal_file_ = root() / "state" / "fenmarrow" / "journal.txt";
  }

  RenameJournal Journal() const { return RenameJournal(PathOf(journal_file_)); }

  // The library resolved as start-up resolves it.
  Library TheLibrary() const { return Library::Open(PathOf(base_)).value(); }

  PassReport Pass(const PassHooks& hooks = {}) {
    RenameJournal journal = Journal();
    return RunJournaledPass(TheLibrary(), hooks, journal, "2026-12-12 10:00:00");
  }
  UndoReport Undo(const PassHooks& hooks = {}) {
    RenameJournal journal = Journal();
    return UndoLastPass(TheLibrary(), hooks, journal, "2026-12-12 10:05:00");
  }

  std::string JournalText() const {
    std::ifstream in(journal_file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path journal_file_;
};

// Sets "S000" … in `folder`, each with one picture of one byte, and their
// names as Names gives them. (dir, 2) → {"S000/", "S001/"}.
inline std::set<std::string> MakeSets(const std::filesystem::path& folder, int count) {
  std::set<std::string> names;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "S%03d", i);
    EXPECT_TRUE(MakeFile(folder / name / "a.jpg", 1));
    names.insert(std::string(name) + "/");
  }
  return names;
}

// A pass of the journal as a test writes it, with an id of its own.
inline JournalPass MadePass(const std::string& id, JournalPassKind kind,
                            const std::string& base_utf8) {
  JournalPass pass;
  pass.id = id;
  pass.kind = kind;
  pass.time = "2026-12-12 10:00:00";
  pass.base = FilePath(NameOf(base_utf8));
  return pass;
}

// A rename of such a pass: ("A", "A [1P-1 B]") → A's intent, not yet marked.
inline JournalRename MadeRename(const std::string& old_name, const std::string& new_name,
                                JournalOutcome outcome = JournalOutcome::kUnknown) {
  return {NameOf(old_name), NameOf(new_name), outcome};
}

}  // namespace fenmarrow::test
