#include "tagging/rename_journal.h"

#include <utility>

#include "tagging/state_file.h"
#include "text/utf8.h"

namespace fenmarrow {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::string_view kHeaderMark = "#";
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

// The length of the UTF-8 sequence that starts `bytes`, or 0 when it does not
// start with a valid one.
std::size_t ValidSequenceLength(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  if (lead < 0x80) {
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  if (bytes.size() < length || !Utf8ToUtf16(bytes.substr(0, length))) return 0;
  return length;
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
        if (value < 0 || !byte(static_cast<char>(value))) return false;
        i += 2;
        break;
      }
      case 'u': {
        const long value = HexAt(field, i, 4);
        if (value < 0 || !unit(static_cast<char16_t>(value))) return false;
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

// Whether `file` lies somewhere inside the folder `base`. Windows paths
// compare without regard to ASCII case and with either separator.
bool IsInside(const NativeString& file, const NativeString& base) {
  const auto fold = [](NativeChar c) -> NativeChar {
    if constexpr (sizeof(NativeChar) != 1) {
      if (c == u'/') return u'\\';
      if (c >= u'A' && c <= u'Z') return static_cast<NativeChar>(c - u'A' + u'a');
    }
    return c;
  };
  NativeString folder = base;
  while (folder.size() > 1 && fold(folder.back()) == FilePath::kSeparator) folder.pop_back();
  if (folder.empty()) return false;
  if (file.size() <= folder.size()) return false;
  for (std::size_t i = 0; i < folder.size(); ++i) {
    if (fold(file[i]) != fold(folder[i])) return false;
  }
  return fold(folder.back()) == FilePath::kSeparator ||
         fold(file[folder.size()]) == FilePath::kSeparator;
}

}  // namespace

std::string JournalField(std::string_view bytes) {
  std::string field;
  while (!bytes.empty()) {
    const std::size_t length = ValidSequenceLength(bytes);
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

std::vector<JournalPass> ParseJournal(std::string_view text) {
  std::vector<JournalPass> passes;
  // Whether the records that follow belong to the last pass: not after a
  // header that did not parse.
  bool in_pass = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == text.npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> fields = SplitTabs(line);
    if (fields.size() == 4 && fields[0] == kHeaderMark) {
      in_pass = false;
      const auto base = NativeFromField(fields[3]);
      if (!base || (fields[2] != kTagKind && fields[2] != kUndoKind)) continue;
      JournalPass pass;
      pass.time = std::string(fields[1]);
      pass.kind = fields[2] == kUndoKind ? JournalPassKind::kUndo : JournalPassKind::kTag;
      pass.base = FilePath(*base);
      passes.push_back(std::move(pass));
      in_pass = true;
    } else if (fields.size() == 3 && in_pass) {
      const auto old_name = NativeFromField(fields[0]);
      const auto new_name = NativeFromField(fields[1]);
      const auto base = NativeFromField(fields[2]);
      if (!old_name || !new_name || !base || *base != passes.back().base.value()) continue;
      if (old_name->empty() || new_name->empty()) continue;
      passes.back().renames.push_back({*old_name, *new_name});
    }
  }
  return passes;
}

RenameJournal RenameJournal::ForUser() {
  const std::optional<FilePath> folder = UserStateFolder();
  if (!folder) return RenameJournal(FilePath());
  return RenameJournal(folder->Append(*NameFromUtf16(u"journal.txt")));
}

bool RenameJournal::BeginPass(JournalPassKind kind, const FilePath& base, std::string time) {
  error_ = JournalError::kNone;
  header_written_ = false;
  pending_.reset();
  if (file_.empty()) {
    error_ = JournalError::kNoStateFolder;
    return false;
  }
  if (IsInside(file_.value(), base.value())) {
    error_ = JournalError::kInsideLibrary;
    return false;
  }
  JournalPass pass;
  pass.time = std::move(time);
  pass.kind = kind;
  pass.base = base;
  pending_ = std::move(pass);
  return true;
}

bool RenameJournal::MakeRoomForPass() {
  const FileBytes current = ReadFileBytes(file_);
  if (current.status == FileBytes::Status::kMissing) return true;
  if (current.status != FileBytes::Status::kOk) return false;
  // Where each header line starts: four fields, the first "#". (A record of a
  // folder named "#" also starts with "#" and a tab, but has three fields.)
  std::vector<std::size_t> starts;
  std::string_view text = current.bytes;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::vector<std::string_view> fields =
        SplitTabs(text.substr(at, end == text.npos ? text.npos : end - at));
    if (fields.size() == 4 && fields[0] == kHeaderMark) starts.push_back(at);
    if (end == text.npos) break;
    at = end + 1;
  }
  if (starts.size() < kKeptJournalPasses) return true;
  const std::size_t keep_from = starts[starts.size() - (kKeptJournalPasses - 1)];
  return ReplaceDurably(file_, text.substr(keep_from));
}

bool RenameJournal::Record(NativeStringView old_name, NativeStringView new_name) {
  if (!pending_) {
    if (error_ == JournalError::kNone) error_ = JournalError::kCannotWrite;
    return false;
  }
  std::string lines;
  const std::string base = FieldOf(pending_->base.value());
  if (!header_written_) {
    const auto parent = file_.value().find_last_of(FilePath::kSeparator);
    if (parent != NativeString::npos && parent > 0 &&
        !MakeFolders(FilePath(file_.value().substr(0, parent)))) {
      error_ = JournalError::kCannotMakeFolder;
      return false;
    }
    if (!MakeRoomForPass()) {
      error_ = JournalError::kCannotWrite;
      return false;
    }
    lines += std::string(kHeaderMark) + "\t" + pending_->time + "\t" +
             std::string(pending_->kind == JournalPassKind::kUndo ? kUndoKind : kTagKind) + "\t" +
             base + "\n";
  }
  lines += FieldOf(old_name) + "\t" + FieldOf(new_name) + "\t" + base + "\n";
  if (!AppendDurably(file_, lines)) {
    error_ = JournalError::kCannotWrite;
    return false;
  }
  header_written_ = true;
  return true;
}

std::optional<std::vector<JournalPass>> RenameJournal::ReadPasses() {
  if (file_.empty()) {
    error_ = JournalError::kNoStateFolder;
    return std::nullopt;
  }
  const FileBytes bytes = ReadFileBytes(file_);
  if (bytes.status == FileBytes::Status::kMissing) return std::vector<JournalPass>();
  if (bytes.status != FileBytes::Status::kOk) {
    error_ = JournalError::kCannotRead;
    return std::nullopt;
  }
  return ParseJournal(bytes.bytes);
}

std::string JournalTimeNow() { return LocalTimeText(); }

}  // namespace fenmarrow
