// The journal's reader on anything a disk may hold after crashes and two
// programs writing at once. Two properties: whatever lands between the
// lines of two passes (torn copies of lines, zeros, stray tabs, another
// program's text), each pass reads back exactly the records it wrote, with
// every name byte for byte; and no input makes the reader crash.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "journal/rename_journal.h"

namespace fenmarrow {
namespace {

// A name as a file system holds it: any bytes but zero and the separator,
// never empty.
NativeString NameFrom(FuzzedDataProvider& input) {
  NativeString name;
  for (char c : input.ConsumeRandomLengthString(24)) {
    if (c != '\0' && c != static_cast<char>(FilePath::kSeparator)) name.push_back(c);
  }
  return name.empty() ? NativeString("n") : name;
}

struct Written {
  JournalPass pass;
  std::vector<JournalRename> renames;  // with the outcome its marks left
};

// Appends a whole line as the writer does: on a fresh line.
void Append(std::string& text, const std::string& line) {
  if (!text.empty() && text.back() != '\n') text.push_back('\n');
  text += line;
}

// Bytes that are no line of either pass: any line naming a pass's id is
// spoiled, since only that pass's own writer could have written it whole.
std::string Garbage(FuzzedDataProvider& input, const Written (&passes)[2]) {
  std::string bytes = input.ConsumeRandomLengthString(64);
  for (const Written& written : passes) {
    for (std::size_t at = bytes.find(written.pass.id); at != bytes.npos;
         at = bytes.find(written.pass.id, at + 1)) {
      bytes[at] = 'x';
    }
  }
  return bytes;
}

void CheckInterleavedPasses(FuzzedDataProvider& input) {
  Written passes[2];
  const char* const ids[] = {"0123456789abcdef", "fedcba9876543210"};
  std::string text;
  std::vector<std::string> lines;  // every whole line written, for torn copies
  for (int i = 0; i < 2; ++i) {
    passes[i].pass.id = ids[i];
    passes[i].pass.kind = input.ConsumeBool() ? JournalPassKind::kUndo : JournalPassKind::kTag;
    if (passes[i].pass.kind == JournalPassKind::kUndo) passes[i].pass.undoes = ids[1 - i];
    // A time as strftime writes it: any text but a zero.
    for (char c : input.ConsumeRandomLengthString(20)) {
      if (c != '\0') passes[i].pass.time.push_back(c);
    }
    passes[i].pass.base = FilePath("/" + NameFrom(input));
    lines.push_back(HeaderLine(passes[i].pass));
    Append(text, lines.back());
  }
  while (input.remaining_bytes() > 0 && lines.size() < 400) {
    Written& written = passes[input.ConsumeIntegralInRange(0, 1)];
    switch (input.ConsumeIntegralInRange(0, 4)) {
      case 0: {  // an intent
        JournalRename rename{NameFrom(input), NameFrom(input)};
        bool known = false;
        for (const JournalRename& seen : written.renames) {
          known = known || (seen.old_name == rename.old_name && seen.new_name == rename.new_name);
        }
        if (known) break;
        lines.push_back(RenameLine(written.pass.id, rename, true));
        Append(text, lines.back());
        written.renames.push_back(rename);
        break;
      }
      case 1: {  // a mark on one of its intents
        if (written.renames.empty()) break;
        JournalRename& rename =
            written
                .renames[input.ConsumeIntegralInRange<std::size_t>(0, written.renames.size() - 1)];
        rename.outcome = input.ConsumeBool() ? JournalOutcome::kRenamed : JournalOutcome::kKept;
        lines.push_back(RenameLine(written.pass.id, rename, false));
        Append(text, lines.back());
        break;
      }
      case 2: {  // a line cut short by a crash, maybe padded with zeros
        const std::string& line =
            lines[input.ConsumeIntegralInRange<std::size_t>(0, lines.size() - 1)];
        text += line.substr(0, input.ConsumeIntegralInRange<std::size_t>(0, line.size() - 2));
        text += std::string(input.ConsumeIntegralInRange(0, 8), '\0');
        break;
      }
      case 3:  // another program's bytes, a stray tab, zeros
        text += Garbage(input, passes);
        break;
      case 4:  // the pass ends
        lines.push_back(EndLine(written.pass.id));
        Append(text, lines.back());
        written.pass.ended = true;
        break;
    }
  }
  const std::vector<JournalPass> read = ParseJournal(text);
  for (const Written& written : passes) {
    const JournalPass* found = nullptr;
    for (const JournalPass& pass : read) {
      if (pass.id == written.pass.id) {
        Check(found == nullptr, "one pass read twice", written.pass.id);
        found = &pass;
      }
    }
    Check(found != nullptr, "a pass lost", written.pass.id);
    Check(found->kind == written.pass.kind && found->undoes == written.pass.undoes &&
              found->time == written.pass.time &&
              found->base.value() == written.pass.base.value() &&
              found->ended == written.pass.ended,
          "a header read otherwise than written", text);
    Check(found->renames.size() == written.renames.size(), "records lost or taken from elsewhere",
          text);
    for (std::size_t i = 0; i < written.renames.size(); ++i) {
      const JournalRename& a = found->renames[i];
      const JournalRename& b = written.renames[i];
      Check(a.old_name == b.old_name && a.new_name == b.new_name && a.outcome == b.outcome,
            "a record read otherwise than written", text);
    }
  }
}

// Anything at all: no crash, and every record read is one a name could be.
void CheckAnyText(const std::string& text) {
  for (const JournalPass& pass : ParseJournal(text)) {
    Check(!pass.base.empty(), "a pass without its folder");
    for (const JournalRename& rename : pass.renames) {
      Check(!rename.old_name.empty() && !rename.new_name.empty(), "an empty name");
      Check(rename.old_name.find('\0') == NativeString::npos &&
                rename.new_name.find('\0') == NativeString::npos,
            "a name with a zero");
    }
  }
}

}  // namespace
}  // namespace fenmarrow

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    fenmarrow::CheckInterleavedPasses(input);
  } else {
    fenmarrow::CheckAnyText(input.ConsumeRemainingBytesAsString());
  }
  return 0;
}
