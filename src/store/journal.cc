#include "store/journal.h"

#include <bit>
#include <charconv>
#include <cstring>

#include "core/dos_error.h"
#include "core/dos_names.h"
#include "core/error_text.h"

namespace zephanor::store {

using core::DosError;
namespace dos = core::dos;
using dosfs::Directory;
using platform::FileIdentity;

bool AffectsAll(int code) {
  return code == dos::kIoError || code == dos::kDiskFull || code == dos::kPermissionDenied ||
         code == dos::kDiskNotReady || code == dos::kTooManyFiles || code == dos::kOutOfMemory;
}

namespace {

// The 8 bytes at `at` as a little-endian number, whatever the machine, so
// that a journal sums alike everywhere.
std::uint64_t LittleEndianWord(const char* at) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, at, sizeof word);
  } else {
    for (int i = 7; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(at[i]);
  }
  return word;
}

}  // namespace

std::uint64_t Checksum(std::string_view bytes) {
  // Odd, so that multiplying by it is one-to-one: 2^64 over the golden ratio.
  constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15ULL;
  // Not 0, so that no text sums to a field left empty: the first digits of pi.
  std::uint64_t sum = 0x243F6A8885A308D3ULL;
  const auto mix = [&sum](std::uint64_t word) { sum = std::rotl((sum ^ word) * kOdd, 31); };
  const char* at = bytes.data();
  std::size_t i = 0;
  // Four words a step: the same sum, a quarter of the loop's own work.
  for (; i + 32 <= bytes.size(); i += 32) {
    mix(LittleEndianWord(at + i));
    mix(LittleEndianWord(at + i + 8));
    mix(LittleEndianWord(at + i + 16));
    mix(LittleEndianWord(at + i + 24));
  }
  for (; i + 8 <= bytes.size(); i += 8) mix(LittleEndianWord(at + i));
  char rest[8] = {};
  std::memcpy(rest, bytes.data() + i, bytes.size() - i);
  mix(LittleEndianWord(rest));
  sum ^= bytes.size();
  // MurmurHash3's final mix: every bit of the sum reaches every bit.
  sum ^= sum >> 33;
  sum *= 0xFF51AFD7ED558CCDULL;
  sum ^= sum >> 33;
  sum *= 0xC4CEB9FE1A85EC53ULL;
  sum ^= sum >> 33;
  return sum;
}

// --- The text of a line ------------------------------------------------------

namespace {

void AppendEscaped(std::string& out, std::string_view field) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t plain = 0;  // the start of the bytes taken as they are
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto b = static_cast<unsigned char>(field[i]);
    if (b >= 0x20 && b != 0x7F && b != '%') continue;
    out.append(field.substr(plain, i - plain));
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 15];
    plain = i + 1;
  }
  out.append(field.substr(plain));
}

bool Unescaped(std::string_view field, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      out += field[i];
      continue;
    }
    unsigned value = 0;
    if (i + 2 >= field.size()) return false;
    const auto r = std::from_chars(field.data() + i + 1, field.data() + i + 3, value, 16);
    if (r.ec != std::errc() || r.ptr != field.data() + i + 3) return false;
    out += static_cast<char>(value);
    i += 2;
  }
  return true;
}

// Numbers are written into a buffer on the stack and appended at once: a
// journal line holds 17 of them. The buffers are sized for the longest.
template <typename T>
char* PutNumber(char* at, char* end, T value, int base = 10) {
  return std::to_chars(at, end, value, base).ptr;
}

char* PutByte(char* at, const char* end, char c) {
  if (at != end) *at++ = c;
  return at;
}

// Numbers separated by one blank each, as AppendJournalLine() writes them: no
// sign where none belongs, no leading blank or zero padding.
class Numbers {
 public:
  explicit Numbers(std::string_view text) : text_(text) {}
  template <typename T>
  bool Next(T& value, int base = 10) {
    if (!first_) {
      if (text_.empty() || text_.front() != ' ') return false;
      text_.remove_prefix(1);
    }
    first_ = false;
    if (text_.empty() || text_.front() == '+' || text_.front() == ' ') return false;
    const auto r = std::from_chars(text_.data(), text_.data() + text_.size(), value, base);
    if (r.ec != std::errc()) return false;
    text_.remove_prefix(static_cast<std::size_t>(r.ptr - text_.data()));
    return true;
  }
  bool AtEnd() const { return text_.empty(); }

 private:
  std::string_view text_;
  bool first_ = true;
};

void AppendIdentity(std::string& out, const FileIdentity& id) {
  char text[7 * 21];
  char* const end = text + sizeof text;
  char* at = PutNumber(text, end, id.device);
  at = PutByte(at, end, ' ');
  at = PutNumber(at, end, id.inode);
  at = PutByte(at, end, ' ');
  at = PutNumber(at, end, id.size);
  at = PutByte(at, end, ' ');
  at = PutNumber(at, end, id.modified);
  at = PutByte(at, end, ' ');
  at = PutNumber(at, end, id.owner);
  at = PutByte(at, end, ' ');
  at = PutNumber(at, end, id.group);
  at = PutByte(at, end, ' ');
  at = PutNumber(at, end, id.mode);
  out.append(text, at);
}

bool ParseIdentity(std::string_view text, FileIdentity& id) {
  Numbers n(text);
  return n.Next(id.device) && n.Next(id.inode) && n.Next(id.size) && n.Next(id.modified) &&
         n.Next(id.owner) && n.Next(id.group) && n.Next(id.mode) && n.AtEnd();
}

constexpr std::size_t kFields = 7;

}  // namespace

namespace {

// The fields that name the copy's directory, with the tabs after them.
void AppendDirectoryFields(std::string& out, std::pair<std::uint64_t, std::uint64_t> directory,
                           std::string_view where) {
  char text[2 * 21 + 1];
  char* at = PutNumber(text, text + sizeof text, directory.first);
  at = PutByte(at, text + sizeof text, ' ');
  at = PutNumber(at, text + sizeof text, directory.second);
  at = PutByte(at, text + sizeof text, '\t');
  out.append(text, at);
  AppendEscaped(out, where);
  out += '\t';
}

// A line around its directory's fields, written already.
void AppendLine(std::string& out, const JournalLine& line, std::string_view directoryFields) {
  AppendEscaped(out, line.incoming);
  out += '\t';
  AppendIdentity(out, line.incomingId);
  out += '\t';
  out.append(directoryFields);
  AppendEscaped(out, line.copy);
  out += '\t';
  AppendIdentity(out, line.copyId);
  out += '\t';
  // Always 16 digits: the field's width tells a cut line from a whole one.
  char digits[16];
  const std::size_t n =
      static_cast<std::size_t>(PutNumber(digits, digits + 16, line.checksum, 16) - digits);
  out.append(16 - n, '0');
  out.append(digits, n);
  out += '\n';
}

}  // namespace

void AppendJournalLine(std::string& out, const JournalLine& line) {
  std::string directoryFields;
  AppendDirectoryFields(directoryFields, line.directory, line.where);
  AppendLine(out, line, directoryFields);
}

JournalText::JournalText(std::size_t lines) {
  // About 200 bytes a line, with the WriteTo directory's path.
  text_.reserve(kJournalHeader.size() + 1 + lines * 200);
  text_.append(kJournalHeader).append("\n");
}

void JournalText::Add(const JournalLine& line) {
  if (!directoryFields_ || line.directory != directory_ || line.where != where_) {
    directory_ = line.directory;
    where_ = line.where;
    directoryFields_.emplace();
    AppendDirectoryFields(*directoryFields_, directory_, where_);
  }
  AppendLine(text_, line, *directoryFields_);
}

std::optional<JournalLine> ParseJournalLine(std::string_view text) {
  std::string_view fields[kFields];
  for (std::size_t i = 0; i < kFields; ++i) {
    const std::size_t tab = text.find('\t');
    if ((tab == std::string_view::npos) != (i + 1 == kFields)) return std::nullopt;
    fields[i] = text.substr(0, tab);
    text.remove_prefix(tab == std::string_view::npos ? text.size() : tab + 1);
  }
  JournalLine line;
  Numbers directory(fields[2]);
  Numbers checksum(fields[6]);
  if (!Unescaped(fields[0], line.incoming) || !ParseIdentity(fields[1], line.incomingId) ||
      !directory.Next(line.directory.first) || !directory.Next(line.directory.second) ||
      !directory.AtEnd() || !Unescaped(fields[3], line.where) || !Unescaped(fields[4], line.copy) ||
      !ParseIdentity(fields[5], line.copyId) || fields[6].size() != 16 ||
      !checksum.Next(line.checksum, 16) || !checksum.AtEnd()) {
    return std::nullopt;
  }
  return line;
}

std::string_view DistrustText(Distrust why) {
  switch (why) {
    case Distrust::NotOwn:
      return "not this user's own file";
    case Distrust::UnknownFormat:
      return "of an unknown format";
    case Distrust::Damaged:
      return "a damaged line";
    case Distrust::NoWriteTo:
      return "no WriteTo in this run";
    case Distrust::OtherDirectory:
      return "copy in another directory";
    case Distrust::CopyUnreadable:
      return "copy cannot be read";
    case Distrust::CopyDiffers:
      return "copy's bytes differ";
  }
  return "";
}

// --- Completing a journal ----------------------------------------------------

namespace {

// The largest copy read back: a formatted message is little longer than the
// largest message read.
constexpr std::int64_t kCopyReadLimit = static_cast<std::int64_t>(dosfs::kReadLimit) * 2;

// The journal's text when the journal is the run's own and was read whole;
// nothing otherwise.
std::optional<std::string> OwnJournal(Directory& from) {
  const std::optional<FileIdentity> own = from.OwnFile(kJournalName);
  if (!own) return std::nullopt;
  try {
    dosfs::MessageFile read = from.ReadMessage(kJournalName);
    // Replaced between the look and the read: not the file looked at.
    if (read.identity == *own) return std::move(read.bytes);
  } catch (const DosError& e) {
    if (AffectsAll(e.code())) throw;
  }
  return std::nullopt;
}

class Recovery {
 public:
  Recovery(Directory& from, Directory* to, JournalReport& report)
      : from_(from), to_(to), report_(report) {
    if (to_ == nullptr) return;
    if (const auto itself = to_->Itself()) {
      itself_ = *itself;
      known_ = true;
    }
  }

  void Line(std::string_view text) {
    const std::optional<JournalLine> line = ParseJournalLine(text);
    // Only messages are ever named; anything else is no line of ours.
    if (!line || !core::SingleFileName(line->incoming) || !core::SingleFileName(line->copy) ||
        !core::WildcardMatch("*.MSG", line->incoming)) {
      Refuse("", Distrust::Damaged);
      return;
    }
    try {
      // Settled already: the incoming file went (the run was killed after
      // deleting it), or another file took its name.
      const auto incoming = from_.Identity(line->incoming);
      if (!incoming || *incoming != line->incomingId) return;
      if (to_ == nullptr) return Refuse(line->incoming, Distrust::NoWriteTo);
      if (!known_ || itself_ != line->directory) {
        return Refuse(line->incoming, Distrust::OtherDirectory, line->where);
      }
      // The copy never took its name (the run was killed before): the
      // incoming file is the one message.
      const auto copy = to_->Identity(line->copy);
      if (!copy || *copy != line->copyId) return;
      // A copy is never the incoming file itself.
      if (copy->device == incoming->device && copy->inode == incoming->inode) {
        return Refuse(line->incoming, Distrust::Damaged);
      }
      if (line->copyId.size > kCopyReadLimit) return Refuse(line->incoming, Distrust::CopyDiffers);
      dosfs::MessageFile read;
      try {
        read = to_->ReadMessage(line->copy, static_cast<std::size_t>(line->copyId.size));
      } catch (const DosError& e) {
        if (AffectsAll(e.code()) && e.code() != dos::kOutOfMemory) throw;
        return Refuse(line->incoming, Distrust::CopyUnreadable);
      }
      if (read.identity != line->copyId || Checksum(read.bytes) != line->checksum) {
        return Refuse(line->incoming, Distrust::CopyDiffers);
      }
      from_.Delete(line->incoming);
      report_.finished.push_back({line->incoming, line->copy});
    } catch (const DosError& e) {
      if (AffectsAll(e.code())) throw;
      // This one file could not be looked at or deleted: it stays, and its
      // copy with it, as after any failure to delete an incoming file.
    }
  }

 private:
  void Refuse(std::string incoming, Distrust why, std::string where = {}) {
    if (report_.refused.size() < JournalReport::kRefusalsListed) {
      report_.refused.push_back({std::move(incoming), why, std::move(where)});
    } else {
      ++report_.moreRefused;
    }
  }

  Directory& from_;
  Directory* to_;
  JournalReport& report_;
  // This run's WriteTo directory, when it can be told.
  std::pair<std::uint64_t, std::uint64_t> itself_;
  bool known_ = false;
};

}  // namespace

JournalReport FinishJournal(Directory& from, Directory* to) {
  JournalReport report;
  // Asked of the disk, not the index: the journal may be younger than it.
  if (!from.Identity(kJournalName)) return report;
  const std::optional<std::string> text = OwnJournal(from);
  if (!text) {
    report.journal = Distrust::NotOwn;
  } else {
    // Only complete lines count: a journal cut short by a kill names only
    // copies that may be in place, and one without its first line none.
    Recovery recovery(from, to, report);
    std::size_t start = 0;
    for (std::size_t end = text->find('\n'); end != std::string::npos;
         start = end + 1, end = text->find('\n', start)) {
      const std::string_view row(text->data() + start, end - start);
      if (start == 0) {
        if (row == kJournalHeader) continue;
        report.journal = Distrust::UnknownFormat;
        break;
      }
      recovery.Line(row);
    }
  }
  if (!report.finished.empty()) from.SyncNames();
  try {
    from.Delete(kJournalName);
  } catch (const DosError& e) {
    if (AffectsAll(e.code())) throw;
    report.notRemoved = e.Cause().empty() ? std::string(core::ErrText(e.code())) : e.Cause();
  }
  return report;
}

}  // namespace zephanor::store
