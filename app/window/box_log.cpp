#include "app/window/box_log.h"

#include <fstream>

#include "text/utf8.h"

namespace fenmarrow {

bool AppendBoxToLog(const std::filesystem::path& log, const std::u16string& text,
                    const std::u16string& caption) {
  std::ofstream out(log, std::ios::binary | std::ios::app);
  out << "=== " << Utf16ToUtf8(caption).value_or("<not UTF-16>") << "\n"
      << Utf16ToUtf8(text).value_or("<not UTF-16>") << "\n=== end\n";
  out.close();
  return static_cast<bool>(out);
}

bool AppendTextToLog(const std::filesystem::path& log, const std::u16string& text) {
  std::ofstream out(log, std::ios::binary | std::ios::app);
  out << Utf16ToUtf8(text).value_or("<not UTF-16>");
  out.close();
  return static_cast<bool>(out);
}

}  // namespace fenmarrow
