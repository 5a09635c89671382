// What a pass or an undo run from the command line writes, and on which of
// the two streams: a line per set as the pass goes, a progress line drawn
// over itself on a terminal, and at the end what went wrong with the folder
// as a whole and the summary, all in the console's language. It holds the
// run's folder and journal, so that the lines naming them need only the
// report. Neither Qt nor windows.h here.
#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "app/window/reasons.h"
#include "app/window/tag_question.h"
#include "fsquery/file_path.h"
#include "pass/journaled_pass.h"
#include "pass/undo.h"

namespace fenmarrow {

// The two streams a command-line mode writes to.
struct ConsoleSide {
  std::function<void(std::u16string_view text)> out;  // standard output
  std::function<void(std::u16string_view text)> err;  // standard error
  // Standard error is a terminal: a progress line is drawn there.
  bool progress_on_terminal = false;
  // A stop asked for from outside (Ctrl+C, Ctrl+Break, the console window
  // closed): a pass or an undo then ends as a closed window ends it, with
  // no more renames started, those in flight finished and marked, and the
  // lines and the summary of what was done written; exit status 1.
  std::stop_token stop;
  // The user's language (UserLanguage()): every line but the help and the
  // usage errors, which stay bilingual, is in it.
  Language language = Language::kEnglish;
};

// Exit statuses of the command-line modes.
inline constexpr int kExitAllTagged = 0;  // every set carries its tag (or: all restored)
inline constexpr int kExitSomeLeft = 1;   // some sets were left alone
inline constexpr int kExitRefused = 2;    // a usage error, or a folder that was refused

// Which run the lines tell of: its summary differs.
enum class ConsoleRun { kTag, kDryRun, kUndo };

// A text of the table in the console's language.
std::u16string_view In(Say what, const ConsoleSide& console);

class ConsoleLines {
 public:
  // `base` and `journal_file` as the lines that name them show them.
  ConsoleLines(const ConsoleSide& console, ConsoleRun run, FilePath base, FilePath journal_file);
  ConsoleLines(const ConsoleLines&) = delete;
  ConsoleLines& operator=(const ConsoleLines&) = delete;

  // The hooks a run from the console starts from: the console's stop, and
  // its progress drawn by Progress, which calls back into this object: it
  // must outlive them.
  PassHooks Hooks();

  // "已处理 12/120" on standard error when it is a terminal, drawn over
  // itself and wiped before any other line is written; nothing otherwise.
  void Progress(std::int32_t done, std::int32_t total);

  // One line per set, as the pass goes: "Summer → Summer [1P-1 KB]",
  // "Summer [1P-1 KB] (already tagged)" or "Busy (left alone: reason)".
  void Set(const VisitedSet& set);

  // The warning the window would ask about before it tags (TagWarningLine),
  // when there is one.
  void TagWarning(const TagFacts& facts);

  // What went wrong with the folder as a whole, then the summary; returns
  // the exit status. Ran to its end, every set tagged → kExitAllTagged;
  // one left alone → kExitSomeLeft; the library busy → kExitRefused.
  int PassEnded(const PassReport& report);

  // The undo's ending, the folders not given back and the summary; returns
  // the exit status. Nothing to undo → kExitAllTagged; every folder given
  // back → kExitAllTagged; one not → kExitSomeLeft.
  int UndoEnded(const UndoReport& report);

 private:
  // `what` filled with the folder; with the journal's problem and its file.
  std::u16string AboutBase(Say what) const;
  std::u16string AboutJournal(Say what, JournalError error) const;
  void WipeProgress();
  void Out(std::u16string_view text);
  void Err(std::u16string_view text);

  const ConsoleSide& console_;
  const ConsoleRun run_;
  const FilePath base_;
  const FilePath journal_file_;
  bool progress_shown_ = false;
};

}  // namespace fenmarrow
