#include "journal/journal_format.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <random>
#include <utility>

#include "text/utf8.h"

namespace fenmarrow {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::size_t kPassIdDigits = 16;
// The first field of each line.
constexpr std::string_view kTagHeader = "#tag";
constexpr std::string_view kUndoHeader = "#undo";
constexpr std::string_view kIntentMark = ">";
constexpr std::string_view kRenamedMark = "=";
constexpr std::string_view kKeptMark = "-";
constexpr std::string_view kEndMark = ".";
constexpr std::string_view kFolderMark = "*";
// An earlier version's header: "#", the time, the kind, the base.
constexpr std::string_view kLegacyHeader = "#";
constexpr std::string_view kTagKind = "tag";
constexpr std::string_view kUndoKind = "undo";

void AppendEscapedText(std::string_view utf8, std::string& field) {
  for (const char c : utf8) {
    switch (c) {
      case '\\':
        field += "\\\\";
        break;
      case '\t':
        field += "\\t";
        break;
      case '\n':
        field += "\\n";
        break;
      case '\r':
        field += "\\r";
        break;
      default:
        field += c;
    }
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// `count` hex digits at `at`, or -1.
long HexAt(std::string_view field, std::size_t at, std::size_t count) {
  if (field.size() < at + count) return -1;
  long value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int digit = HexValue(field[at + i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// The pieces of a field: plain text (UTF-8) and escaped raw bytes or units,
// handed to `text`, `byte` and `unit` in order. False on a malformed field.
template <typename OnText, typename OnByte, typename OnUnit>
bool WalkField(std::string_view field, OnText text, OnByte byte, OnUnit unit) {
  std::size_t i = 0;
  while (i < field.size()) {
    const std::size_t slash = field.find('\\', i);
    const std::string_view plain =
        field.substr(i, slash == std::string_view::npos ? field.npos : slash - i);
    // No name holds a zero, raw or escaped.
    if (plain.find('\0') != plain.npos) return false;
    if (!plain.empty() && !text(plain)) return false;
    if (slash == std::string_view::npos) break;
    if (slash + 1 >= field.size()) return false;
    const char kind = field[slash + 1];
    i = slash + 2;
    switch (kind) {
      case '\\':
        if (!text("\\")) return false;
        break;
      case 't':
        if (!text("\t")) return false;
        break;
      case 'n':
        if (!text("\n")) return false;
        break;
      case 'r':
        if (!text("\r")) return false;
        break;
      case 'x': {
        const long value = HexAt(field, i, 2);
        if (value <= 0 || !byte(static_cast<char>(value))) return false;
        i += 2;
        break;
      }
      case 'u': {
        const long value = HexAt(field, i, 4);
        if (value <= 0 || !unit(static_cast<char16_t>(value))) return false;
        i += 4;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == line.npos ? line.npos : tab - start));
    if (tab == line.npos) return fields;
    start = tab + 1;
  }
}

template <typename Char>
std::optional<std::basic_string<Char>> FieldToName(std::string_view field) {
  if constexpr (sizeof(Char) == 1) {
    return BytesFromJournalField(field);
  } else {
    return UnitsFromJournalField(field);
  }
}

std::optional<NativeString> NativeFromField(std::string_view field) {
  return FieldToName<NativeChar>(field);
}

std::string FieldOf(NativeStringView name) { return JournalField(name); }

// CRC-32 (the one of zip and PNG) of a line's text before its checksum.
std::uint32_t Crc32(std::string_view bytes) {
  static const auto kTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    return table;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char byte : bytes)
    crc = kTable[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string Hex(std::uint64_t value, int digits) {
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) {
    text[static_cast<std::size_t>(i)] = kHexDigits[value & 0xF];
  }
  return text;
}

// A line with its pass's id and its checksum, ended.
std::string Sealed(std::string body, std::string_view pass_id) {
  body += "\t@";
  body += pass_id;
  const std::uint32_t crc = Crc32(body);
  body += "\t~";
  body += Hex(crc, 8);
  body += '\n';
  return body;
}

bool IsPassId(std::string_view text) {
  return text.size() == kPassIdDigits &&
         std::all_of(text.begin(), text.end(), [](char c) { return HexValue(c) >= 0; });
}

// The fields of a line this version wrote, without the id and checksum,
// and the id; nullopt for a line that is not one whole (its checksum
// missing or not matching: cut short, padded, overwritten).
struct SealedLine {
  std::vector<std::string_view> fields;
  std::string_view pass_id;
};
std::optional<SealedLine> Unseal(std::string_view line) {
  const std::size_t crc_at = line.rfind("\t~");
  if (crc_at == line.npos || line.size() != crc_at + 2 + 8) return std::nullopt;
  const long high = HexAt(line, crc_at + 2, 4);
  const long low = HexAt(line, crc_at + 6, 4);
  if (high < 0 || low < 0) return std::nullopt;
  const std::string_view body = line.substr(0, crc_at);
  if (Crc32(body) != (static_cast<std::uint32_t>(high) << 16 | static_cast<std::uint32_t>(low))) {
    return std::nullopt;
  }
  std::vector<std::string_view> fields = SplitTabs(body);
  if (fields.size() < 2 || fields.back().size() != 1 + kPassIdDigits || fields.back()[0] != '@' ||
      !IsPassId(fields.back().substr(1))) {
    return std::nullopt;
  }
  SealedLine sealed;
  sealed.pass_id = fields.back().substr(1);
  fields.pop_back();
  sealed.fields = std::move(fields);
  return sealed;
}

}  // namespace

// A fresh pass id: 64 random bits.
std::string NewPassId() {
  std::random_device device;
  std::uint64_t bits = (static_cast<std::uint64_t>(device()) << 32) ^ device();
  // Mixed with the clock, in case the device is weak.
  bits ^= static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  return Hex(bits, static_cast<int>(kPassIdDigits));
}

std::string JournalField(std::string_view bytes) {
  std::string field;
  while (!bytes.empty()) {
    const std::size_t length = Utf8SequenceLength(bytes);
    if (length == 0) {
      const auto byte = static_cast<unsigned char>(bytes[0]);
      field += "\\x";
      field += kHexDigits[byte >> 4];
      field += kHexDigits[byte & 0xF];
      bytes.remove_prefix(1);
    } else {
      AppendEscapedText(bytes.substr(0, length), field);
      bytes.remove_prefix(length);
    }
  }
  return field;
}

std::string JournalField(std::u16string_view units) {
  std::string field;
  for (std::size_t i = 0; i < units.size();) {
    const char16_t unit = units[i];
    std::size_t length = 1;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      length = 2;
    }
    if (const auto utf8 = Utf16ToUtf8(units.substr(i, length))) {
      AppendEscapedText(*utf8, field);
    } else {
      field += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) field += kHexDigits[(unit >> shift) & 0xF];
    }
    i += length;
  }
  return field;
}

std::optional<std::string> BytesFromJournalField(std::string_view field) {
  std::string bytes;
  const bool ok = WalkField(
      field,
      [&](std::string_view text) {
        if (!Utf8ToUtf16(text)) return false;
        bytes += text;
        return true;
      },
      [&](char byte) {
        bytes += byte;
        return true;
      },
      [](char16_t) { return false; });
  if (!ok) return std::nullopt;
  return bytes;
}

std::optional<std::u16string> UnitsFromJournalField(std::string_view field) {
  std::u16string units;
  const bool ok = WalkField(
      field,
      [&](std::string_view text) {
        const auto converted = Utf8ToUtf16(text);
        if (!converted) return false;
        units += *converted;
        return true;
      },
      [](char) { return false; },
      [&](char16_t unit) {
        units += unit;
        return true;
      });
  if (!ok) return std::nullopt;
  return units;
}

namespace {

// Reads a journal line by line into its passes.
class JournalReader {
 public:
  // One line, without its line feed; `at` is where it starts in the text.
  void Line(std::string_view line, std::size_t at) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Zeros are what a crash leaves where a write did not land; no name or
    // field holds one.
    if (line.empty() || line.find('\0') != line.npos) return;
    if (const std::optional<SealedLine> sealed = Unseal(line)) {
      legacy_.reset();
      Sealed(*sealed, at);
    } else {
      Legacy(SplitTabs(line), at);
    }
  }

  std::vector<JournalPass> Take() { return std::move(passes_); }
  const std::vector<std::size_t>& starts() const { return starts_; }

 private:
  void Sealed(const SealedLine& line, std::size_t at) {
    const std::string_view mark = line.fields[0];
    const std::size_t count = line.fields.size();
    if ((mark == kTagHeader && count == 3) || (mark == kUndoHeader && count == 4)) {
      Header(line, at);
      return;
    }
    const auto found = by_id_.find(line.pass_id);
    if (found == by_id_.end()) return;  // no header: nothing to attribute it to
    JournalPass& pass = passes_[found->second];
    if (mark == kEndMark && count == 1) {
      pass.ended = true;
    } else if (mark == kFolderMark && count == 3) {
      if (const auto final_path = NativeFromField(line.fields[1]);
          final_path && !final_path->empty()) {
        pass.final_path = FilePath(*final_path);
        pass.identity = IdentityFromText(line.fields[2]);
      }
    } else if ((mark == kIntentMark || mark == kRenamedMark || mark == kKeptMark) && count == 3) {
      Rename(found->second, mark, line.fields[1], line.fields[2]);
    }
  }

  void Header(const SealedLine& line, std::size_t at) {
    const std::string id(line.pass_id);
    const auto base = NativeFromField(line.fields[1]);
    if (by_id_.count(id) != 0 || !base || base->empty()) return;
    JournalPass pass;
    pass.id = id;
    pass.kind = line.fields[0] == kUndoHeader ? JournalPassKind::kUndo : JournalPassKind::kTag;
    pass.base = FilePath(*base);
    pass.time = BytesFromJournalField(line.fields[2]).value_or(std::string(line.fields[2]));
    if (pass.kind == JournalPassKind::kUndo) {
      if (!IsPassId(line.fields[3])) return;
      pass.undoes = std::string(line.fields[3]);
    }
    by_id_[id] = passes_.size();
    intents_.emplace_back();
    starts_.push_back(at);
    passes_.push_back(std::move(pass));
  }

  void Rename(std::size_t pass_index, std::string_view mark, std::string_view old_field,
              std::string_view new_field) {
    auto old_name = NativeFromField(old_field);
    auto new_name = NativeFromField(new_field);
    if (!old_name || !new_name || old_name->empty() || new_name->empty()) return;
    auto& intents = intents_[pass_index];
    std::vector<JournalRename>& renames = passes_[pass_index].renames;
    const auto key = std::make_pair(*old_name, *new_name);
    const auto found = intents.find(key);
    if (mark == kIntentMark) {
      if (found != intents.end()) return;
      intents.emplace(key, renames.size());
      renames.push_back({std::move(*old_name), std::move(*new_name), JournalOutcome::kUnknown});
    } else if (found != intents.end()) {
      renames[found->second].outcome =
          mark == kRenamedMark ? JournalOutcome::kRenamed : JournalOutcome::kKept;
    }
  }

  // A journal of an earlier version: a header of four fields, and records
  // of three that follow it and name its base.
  void Legacy(const std::vector<std::string_view>& fields, std::size_t at) {
    if (fields.size() == 4 && fields[0] == kLegacyHeader) {
      legacy_.reset();
      const auto base = NativeFromField(fields[3]);
      if (!base || base->empty() || (fields[2] != kTagKind && fields[2] != kUndoKind)) return;
      JournalPass pass;
      pass.time = std::string(fields[1]);
      pass.kind = fields[2] == kUndoKind ? JournalPassKind::kUndo : JournalPassKind::kTag;
      pass.base = FilePath(*base);
      // A whole pass of an older version, which wrote no end: an undo then
      // was always complete.
      pass.ended = true;
      legacy_ = passes_.size();
      intents_.emplace_back();
      starts_.push_back(at);
      passes_.push_back(std::move(pass));
    } else if (fields.size() == 3 && legacy_) {
      JournalPass& pass = passes_[*legacy_];
      const auto base = NativeFromField(fields[2]);
      if (!base || *base != pass.base.value()) return;
      Rename(*legacy_, kIntentMark, fields[0], fields[1]);
    }
  }

  std::vector<JournalPass> passes_;
  std::vector<std::size_t> starts_;  // where each pass's header starts
  std::map<std::string, std::size_t, std::less<>> by_id_;
  std::vector<std::map<std::pair<NativeString, NativeString>, std::size_t>> intents_;
  std::optional<std::size_t> legacy_;  // the older journal's pass being read
};

JournalReader ReadJournal(std::string_view text) {
  JournalReader reader;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    reader.Line(text.substr(at, end == text.npos ? text.npos : end - at), at);
    if (end == text.npos) break;
    at = end + 1;
  }
  return reader;
}

}  // namespace

std::vector<JournalPass> ParseJournal(std::string_view text) { return ReadJournal(text).Take(); }

std::vector<std::size_t> JournalPassStarts(std::string_view text) {
  return ReadJournal(text).starts();
}

std::string HeaderLine(const JournalPass& pass) {
  std::string body = std::string(pass.kind == JournalPassKind::kUndo ? kUndoHeader : kTagHeader) +
                     "\t" + FieldOf(pass.base.value()) + "\t" + JournalField(pass.time);
  if (pass.kind == JournalPassKind::kUndo) body += "\t" + pass.undoes;
  std::string lines = Sealed(std::move(body), pass.id);
  // Where the system says the folder is, and what it calls it: the pass is
  // found under every spelling that reaches the same folder. A line of its
  // own, so that a header stays readable to any reader of the format.
  if (!pass.final_path.empty()) {
    lines += Sealed(std::string(kFolderMark) + "\t" + FieldOf(pass.final_path.value()) + "\t" +
                        IdentityText(pass.identity),
                    pass.id);
  }
  return lines;
}

std::string RenameLine(std::string_view pass_id, const JournalRename& rename, bool intent) {
  const std::string_view mark = intent                                       ? kIntentMark
                                : rename.outcome == JournalOutcome::kRenamed ? kRenamedMark
                                                                             : kKeptMark;
  return Sealed(
      std::string(mark) + "\t" + FieldOf(rename.old_name) + "\t" + FieldOf(rename.new_name),
      pass_id);
}

std::string EndLine(std::string_view pass_id) { return Sealed(std::string(kEndMark), pass_id); }

std::string IdentityText(const FolderIdentity& identity) {
  if (!identity.known) return "";
  std::string text = Hex(identity.volume, 16) + ":";
  for (const std::uint8_t byte : identity.file) text += Hex(byte, 2);
  return text;
}

FolderIdentity IdentityFromText(std::string_view text) {
  FolderIdentity identity;
  if (text.size() != 16 + 1 + 32 || text[16] != ':') return {};
  for (std::size_t i = 0; i < 16; ++i) {
    const int digit = HexValue(text[i]);
    if (digit < 0) return {};
    identity.volume = (identity.volume << 4) | static_cast<std::uint64_t>(digit);
  }
  for (std::size_t i = 0; i < 16; ++i) {
    const long byte = HexAt(text, 17 + 2 * i, 2);
    if (byte < 0) return {};
    identity.file[i] = static_cast<std::uint8_t>(byte);
  }
  identity.known = true;
  return identity;
}

}  // namespace fenmarrow
