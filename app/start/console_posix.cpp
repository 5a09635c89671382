/*
 * Gives the modes without a window their streams on POSIX: each text in UTF-16 becomes UTF-8 on
 * stdout or stderr and is flushed at once. OpenCommandConsole ignores the mode, and progress goes
 * to the terminal only when stderr is one.
 */
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "app/start/console.h"
#include "app/start/user_language.h"
#include "text/utf8.h"

namespace fenmarrow {
namespace {

void WriteUtf8(std::FILE* stream, std::u16string_view text) {
  // Names that are no valid text were shown with U+FFFD already.
  const std::optional<std::string> bytes = Utf16ToUtf8(text);
  // Text that Utf16ToUtf8 rejects is dropped, but the stream is still flushed.
  if (bytes) std::fwrite(bytes->data(), 1, bytes->size(), stream);
  std::fflush(stream);
}

class Terminal : public CommandConsole {
 public:
  Terminal() {
    side_.out = [](std::u16string_view text) { WriteUtf8(stdout, text); };
    side_.err = [](std::u16string_view text) { WriteUtf8(stderr, text); };
    side_.progress_on_terminal = isatty(STDERR_FILENO) == 1;
    side_.language = UserLanguage();
  }
  const ConsoleSide& side() const override { return side_; }

 private:
  ConsoleSide side_;
};

}  // namespace

std::unique_ptr<CommandConsole> OpenCommandConsole(CommandMode) {
  return std::make_unique<Terminal>();
}

}  // namespace fenmarrow
