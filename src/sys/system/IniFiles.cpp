/*
 * Reads INI text into memory and answers lookups from it. The constructors and SetStrings all lead
 * to Parse, which keeps the whole text and records sections and entries as positions within it.
 * Two hash tables find them by upper-cased name, and the entries of a section are also chained in
 * file order for listing. An object whose file was absent or ignored has empty tables, and its
 * lookups simply find nothing.
 */
#include "sys/system/IniFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "sys/system/DebugOutput.h"
#include "sys/system/Encoding.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Format.h"
#include "sys/system/LocaleText.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TCustomIniFile)
PM_CLASS_IMPL(TMemIniFile)

Integer TCustomIniFile::ReadInteger(const String& section, const String& ident, Integer def) const {
  String s = ReadString(section, ident, u"");
  Integer v;
  // A missing, empty or unreadable number gives def.
  return !s.empty() && TryStrToInt(s, v) ? v : def;
}

bool TCustomIniFile::ReadBool(const String& section, const String& ident, bool def) const {
  // Any non-zero number is true. Text that is not an integer falls back to def.
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

TMemIniFile::TMemIniFile(const String& fileName, TEncoding* encoding)
    : TCustomIniFile(fileName), fEncoding(encoding) {
  std::string path = ToPosixPath(fileName);
  struct stat st;
  if (fileName.empty() || ::stat(path.c_str(), &st) != 0) return;  // no file: empty
  std::ifstream f(path, std::ios::binary);
  if (!f || S_ISDIR(st.st_mode))
    throw EFOpenError(Format(u"Cannot open file \"%s\". %s",
                             {ShownPath(fileName), UTF8ToString(std::strerror(S_ISDIR(st.st_mode) ? EISDIR : errno))}));
  TBytes bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) throw EReadError();
  LoadFromBytes(bytes);
}

namespace {
[[noreturn]] void RaiseOpenError(const String& fileName, int error) {
  throw EFOpenError(Format(u"Cannot open file \"%s\". %s", {ShownPath(fileName), UTF8ToString(std::strerror(error))}));
}

void ReportIgnored(const String& fileName, const String& why) {
  OutputDebugString(Format(u"The file \"%s\" is ignored: %s.", {ShownPath(fileName), why}));
}
}  // namespace

// Unlike the constructor above, this one reports and ignores a file that is too large or not
// regular, leaving the object empty. A directory, a failed open or a failed read still raises.
TMemIniFile::TMemIniFile(const String& fileName, TBoundedRead read, TEncoding* encoding)
    : TCustomIniFile(fileName), fEncoding(encoding) {
  const std::string path = ToPosixPath(fileName);
  struct stat st;
  // A path with a NUL inside would be cut there by the system calls and name another file.
  if (fileName.empty() || path.find('\0') != std::string::npos || ::stat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) RaiseOpenError(fileName, EISDIR);
  if (!S_ISREG(st.st_mode)) {
    ReportIgnored(fileName, u"not a regular file");
    return;
  }
  // O_NONBLOCK keeps the open from waiting if the name has meanwhile become a pipe, and O_NOCTTY
  // keeps a terminal from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) RaiseOpenError(fileName, errno);
  // Closes the descriptor on every way out from here, exceptions included.
  const TScopeExit closer([fd] { ::close(fd); });
  // The name may have been given to something else since the look above.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ReportIgnored(fileName, u"not a regular file");
    return;
  }
  const String tooLarge = u"larger than " + IntToStr(static_cast<Int64>(read.Limit)) + u" bytes";
  if (static_cast<UInt64>(st.st_size) > read.Limit) {
    ReportIgnored(fileName, tooLarge);
    return;
  }
  // One byte over the limit tells a file that grew while it was read.
  TBytes bytes(static_cast<size_t>(st.st_size) + 1);
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EReadError();
    if (n == 0) break;
    got += static_cast<size_t>(n);
    // A full buffer means the file grew, so it is enlarged, but never beyond one byte over the
    // limit. With size 100 and limit 1000 it goes from 101 to 202 and at most to 1001; filling
    // that ends the loop and the file is ignored.
    if (got == bytes.size() && got <= read.Limit) bytes.resize(std::min(read.Limit + 1, got * 2));
  }
  if (got > read.Limit) {
    ReportIgnored(fileName, tooLarge);
    return;
  }
  bytes.resize(got);
  String text = Decode(bytes);
  TBytes().swap(bytes);  // the bytes go before the parse
  Parse(std::move(text));
}

String TMemIniFile::Decode(const TBytes& bytes) const {
  TEncoding* found = nullptr;
  // A byte order mark decides the encoding and is skipped; without one the given encoding applies,
  // or ANSI when none was given.
  Integer bom = TEncoding::GetBufferEncoding(bytes, found, fEncoding ? fEncoding : TEncoding::ANSI());
  return found->GetString(bytes.data() + bom, bytes.size() - static_cast<size_t>(bom));
}

void TMemIniFile::LoadFromBytes(const TBytes& bytes) { Parse(Decode(bytes)); }

// A list item that contains line breaks is parsed as several lines.
void TMemIniFile::SetStrings(const TStrings* lines) {
  String text;
  for (Integer i = 0; i < lines->Count(); ++i) {
    text += lines->Strings(i);
    text += u'\n';
  }
  Parse(std::move(text));
}

namespace {
// The caller must pass upper-cased text, which is what makes lookups ignore case.
uint32_t HashOf(const String& upper) {
  uint32_t h = 2166136261u;
  for (Char c : upper) h = (h ^ c) * 16777619u;
  return h;
}

uint32_t EntryHash(uint32_t section, uint32_t keyHash) {
  // The section takes part so that the same key in many sections does not pile up in one slot. The
  // last step folds high bits down, because the tables use only the low ones.
  uint32_t h = keyHash ^ (section * 0x9E3779B1u);
  return h ^ (h >> 15);
}

// Room for count items at most two thirds full.
size_t SlotsFor(size_t count) {
  // The size must be a power of two for the masks used as a remainder. Five items fit 8 slots, as
  // 16 is not below 15; six need 16. Some slots always stay free, which is what ends the search
  // for an absent name.
  size_t n = 8;
  while (n * 2 < count * 3) n *= 2;
  return n;
}
}  // namespace

uint32_t TMemIniFile::FindSection(const String& upperName, uint32_t hash) const {
  // Before any parse there are no slots, and the mask would be computed from a size of zero.
  if (fSectionSlots.empty()) return kNone;
  const size_t mask = fSectionSlots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint32_t slot = fSectionSlots[i];
    // Slots hold index + 1, so 0 can mean empty. Nothing is ever removed singly, so an empty slot
    // proves the name absent.
    if (slot == 0) return kNone;
    const TSection& s = fSections[slot - 1];
    if (s.Hash == hash && AnsiUpperCase(Span(s.NameStart, s.NameLength)) == upperName) return slot - 1;
  }
}

uint32_t TMemIniFile::FindEntry(uint32_t section, const String& upperKey, uint32_t hash) const {
  if (fEntrySlots.empty()) return kNone;
  const size_t mask = fEntrySlots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint32_t slot = fEntrySlots[i];
    if (slot == 0) return kNone;
    const TEntry& e = fEntries[slot - 1];
    // The hash must come from EntryHash with the same section. The section number is compared
    // first, which spares upper-casing keys of other sections.
    if (e.Section == section && AnsiUpperCase(Span(e.KeyStart, e.KeyLength)) == upperKey) return slot - 1;
  }
}

uint32_t TMemIniFile::FindSection(const String& section) const {
  const String upper = AnsiUpperCase(section);
  return FindSection(upper, HashOf(upper));
}

void TMemIniFile::Parse(String text) {
  // Every recorded position refers to this text, so it may change only together with the lists and
  // tables.
  fText = std::move(text);
  fSections.clear();
  fEntries.clear();
  fSectionSlots.clear();
  fEntrySlots.clear();
  const String& t = fText;
  // Positions are kept in 32 bits and kNone is reserved as "nothing".
  if (t.size() >= kNone) throw EReadError();
  // Bounds are trimmed in place (blanks and control characters, as Trim does).
  auto trim = [&t](size_t& b, size_t& e) {
    while (b < e && t[b] <= u' ') ++b;
    while (e > b && t[e - 1] <= u' ') --e;
  };
  // The lines that may be headers or entries, counted first: the lists and tables are made
  // once at their size.
  size_t headers = 0, entries = 0;
  // The count is an upper bound: comments containing "=" and repeated names are counted too. It
  // must never be too low, because the tables do not grow while they are filled.
  for (size_t pos = 0; pos <= t.size();) {
    size_t end = pos;
    bool eq = false;
    while (end < t.size() && t[end] != u'\r' && t[end] != u'\n') eq |= t[end++] == u'=';
    size_t b = pos;
    while (b < end && t[b] <= u' ') ++b;
    if (b < end && t[b] == u'[') ++headers;
    else if (eq) ++entries;
    pos = end + 1;
  }
  fSections.reserve(headers);
  fEntries.reserve(entries);
  fSectionSlots.assign(SlotsFor(headers), 0);
  fEntrySlots.assign(SlotsFor(entries), 0);

  uint32_t current = kNone;
  size_t pos = 0;
  while (pos <= t.size()) {
    size_t end = pos;
    while (end < t.size() && t[end] != u'\r' && t[end] != u'\n') ++end;
    size_t b = pos, e = end;
    pos = end + 1;
    // CR LF is one line break; a lone CR or LF also ends a line.
    if (end < t.size() && t[end] == u'\r' && pos < t.size() && t[pos] == u'\n') ++pos;
    trim(b, e);
    if (b == e || t[b] == u';' || t[b] == u'#') continue;
    if (t[b] == u'[') {
      // The name runs to the last "]" of the line (to its end without one).
      size_t nb = b + 1, ne = e;
      while (ne > nb && t[ne - 1] != u']') --ne;
      // "[a]b]" names the section a]b, "[abc" names abc, and "[]" gives an empty name.
      if (ne > nb) --ne;
      else ne = e;
      trim(nb, ne);
      const String upper = AnsiUpperCase(t.substr(nb, ne - nb));
      const uint32_t hash = HashOf(upper);
      // A repeated header reopens the earlier section, and its entries join that one.
      current = FindSection(upper, hash);
      if (current == kNone) {
        current = static_cast<uint32_t>(fSections.size());
        fSections.push_back({static_cast<uint32_t>(nb), static_cast<uint32_t>(ne - nb), kNone, kNone, hash});
        const size_t mask = fSectionSlots.size() - 1;
        // The name is known to be absent, so the first free slot is taken.
        size_t i = hash & mask;
        while (fSectionSlots[i]) i = (i + 1) & mask;
        fSectionSlots[i] = current + 1;
      }
      continue;
    }
    // The first "=" divides the line: "a=b=c" is key a with value b=c.
    size_t eq = b;
    while (eq < e && t[eq] != u'=') ++eq;
    if (current == kNone || eq == e) continue;  // outside a section, or a broken line
    size_t kb = b, ke = eq, vb = eq + 1, ve = e;
    trim(kb, ke);
    // An entry without a key is dropped, but one without a value is kept as empty.
    if (kb == ke) continue;
    trim(vb, ve);
    const String upper = AnsiUpperCase(t.substr(kb, ke - kb));
    const uint32_t hash = EntryHash(current, HashOf(upper));
    if (FindEntry(current, upper, hash) != kNone) continue;  // the first wins
    const auto index = static_cast<uint32_t>(fEntries.size());
    fEntries.push_back({static_cast<uint32_t>(kb), static_cast<uint32_t>(ke - kb), static_cast<uint32_t>(vb),
                        static_cast<uint32_t>(ve - vb), kNone, current});
    const size_t mask = fEntrySlots.size() - 1;
    size_t i = hash & mask;
    while (fEntrySlots[i]) i = (i + 1) & mask;
    fEntrySlots[i] = index + 1;
    TSection& s = fSections[current];
    // Last allows appending to the chain without walking it.
    if (s.Last == kNone)
      s.First = index;
    else
      fEntries[s.Last].Next = index;
    s.Last = index;
  }
}

String TMemIniFile::ReadString(const String& section, const String& ident, const String& def) const {
  const uint32_t s = FindSection(section);
  if (s == kNone) return def;
  const String upper = AnsiUpperCase(ident);
  const uint32_t e = FindEntry(s, upper, EntryHash(s, HashOf(upper)));
  // An entry with an empty value returns the empty text, not def.
  return e == kNone ? def : Span(fEntries[e].ValueStart, fEntries[e].ValueLength);
}

void TMemIniFile::ReadSection(const String& section, TStrings* strings) const {
  TUpdateBracket update(strings);
  // Cleared before the lookup, so an unknown section leaves an empty list rather than old content.
  strings->Clear();
  if (const uint32_t s = FindSection(section); s != kNone)
    for (uint32_t e = fSections[s].First; e != kNone; e = fEntries[e].Next)
      strings->Add(Span(fEntries[e].KeyStart, fEntries[e].KeyLength));
}

void TMemIniFile::ReadSections(TStrings* strings) const {
  TUpdateBracket update(strings);
  strings->Clear();
  // Lists sections in order of first appearance, in the spelling of their first header, including
  // those without entries.
  for (const TSection& s : fSections) strings->Add(Span(s.NameStart, s.NameLength));
}

bool TMemIniFile::SectionExists(const String& section) const { return FindSection(section) != kNone; }

// Tells an entry with an empty value from a missing one, which ReadString with an empty default
// cannot.
bool TMemIniFile::ValueExists(const String& section, const String& ident) const {
  const uint32_t s = FindSection(section);
  if (s == kNone) return false;
  const String upper = AnsiUpperCase(ident);
  return FindEntry(s, upper, EntryHash(s, HashOf(upper))) != kNone;
}
