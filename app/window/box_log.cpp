/*
 * Writes the box log: LogBox, LogAnswer and LogText look up FENMARROW_BOX_LOG through BoxLogFile
 * on every call and write only when it names a file, while the Append functions reopen the file in
 * append mode each time and write UTF-8.
 */
#include "app/window/box_log.h"

#include <fstream>

#include "text/utf8.h"

namespace fenmarrow {

std::optional<std::filesystem::path> BoxLogFile() { return PathInEnvironment("FENMARROW_BOX_LOG"); }

void LogBox(const std::u16string& text, const std::u16string& caption) {
  if (const std::optional<std::filesystem::path> log = BoxLogFile()) {
    AppendBoxToLog(*log, text, caption);
  }
}

void LogAnswer(AskAnswer answer) {
  LogBox(std::u16string(AnswerText(answer)), std::u16string(kAnswerLogCaption));
}

void LogText(const std::u16string& text) {
  if (const std::optional<std::filesystem::path> log = BoxLogFile()) AppendTextToLog(*log, text);
}

bool AppendBoxToLog(const std::filesystem::path& log, const std::u16string& text,
                    const std::u16string& caption) {
  std::ofstream out(log, std::ios::binary | std::ios::app);
  out << "=== " << Utf16ToUtf8(caption).value_or("<not UTF-16>") << "\n"
      << Utf16ToUtf8(text).value_or("<not UTF-16>") << "\n=== end\n";
  out.close();
  // Closing flushes first, so the stream state catches a failed write as well as a failed open,
  // such as one under a missing folder, and either gives false.
  return static_cast<bool>(out);
}

bool AppendTextToLog(const std::filesystem::path& log, const std::u16string& text) {
  std::ofstream out(log, std::ios::binary | std::ios::app);
  out << Utf16ToUtf8(text).value_or("<not UTF-16>");
  out.close();
  return static_cast<bool>(out);
}

}  // namespace fenmarrow
