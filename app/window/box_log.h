// A record of every box the program shows, for the end-to-end tests, which
// name the file in FENMARROW_BOX_LOG: both windows log each box here before
// it goes up, the answer to the question after it, and the preview's rows
// once read. Without the variable nothing is written. Neither Qt nor
// windows.h here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/window/tag_question.h"

namespace fenmarrow {

// The file FENMARROW_BOX_LOG names; nullopt when it is unset or empty. Read
// at each call, as the variable stands then.
// (FENMARROW_BOX_LOG=/tmp/box.log) → "/tmp/box.log"; (unset) → nullopt.
std::optional<std::filesystem::path> BoxLogFile();

// Logs a box the window is about to show, when a log is asked for:
// (u"Done", u"信息：") → "=== 信息：\nDone\n=== end\n" appended.
void LogBox(const std::u16string& text, const std::u16string& caption);

// Logs the button that answered the question, after its box, so that the
// log says which was pressed: kYes → "=== 回答\n是\n=== end\n" appended.
void LogAnswer(AskAnswer answer);

// Logs `text` as it is: the preview's block (PreviewList::LogBlock).
// (u"=== 预览\n=== end\n") → those two lines appended.
void LogText(const std::u16string& text);

// Appends a box to `log`, in UTF-8: (log, u"Done", u"信息：") →
// "=== 信息：\nDone\n=== end\n" appended. False when the file cannot be
// written.
bool AppendBoxToLog(const std::filesystem::path& log, const std::u16string& text,
                    const std::u16string& caption);

// Appends `text` to `log` as it is, in UTF-8. (log, u"=== 预览\n=== end\n")
// → those two lines appended. False when the file cannot be written.
bool AppendTextToLog(const std::filesystem::path& log, const std::u16string& text);

// The caption under which a question's answer follows its box in the log:
// a box "=== 信息：", its text, "=== end", then "=== 回答", "是", "=== end".
inline constexpr std::u16string_view kAnswerLogCaption = u"回答";

// The path an environment variable holds, in the platform's own form (on
// Windows as UTF-16, so that any folder name survives); nullopt when it is
// unset or empty. ("HOME") → "/home/ann". `_win`/`_posix`.
std::optional<std::filesystem::path> PathInEnvironment(const char* name);

}  // namespace fenmarrow
