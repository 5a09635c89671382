// A record of every box the program shows, for the end-to-end tests, which
// name the file in FENMARROW_BOX_LOG: both windows append to it before a
// box goes up. Neither Qt nor windows.h here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace fenmarrow {

// Appends a box the window is about to show to `log`, in UTF-8:
// (log, u"Done", u"信息：") → "=== 信息：\nDone\n=== end\n" appended.
// False when the file cannot be written.
bool AppendBoxToLog(const std::filesystem::path& log, const std::u16string& text,
                    const std::u16string& caption);

// Appends `text` to `log` as it is, in UTF-8: the preview's block
// (PreviewList::LogBlock), and the answer given to a question.
// (log, u"=== 预览\n=== end\n") → those two lines appended. False when the
// file cannot be written.
bool AppendTextToLog(const std::filesystem::path& log, const std::u16string& text);

// The caption under which a question's answer follows its box in the log,
// so that the log says which button was pressed: a box "=== 信息：", its
// text, "=== end", then "=== 回答", "是", "=== end".
inline constexpr std::u16string_view kAnswerLogCaption = u"回答";

}  // namespace fenmarrow
