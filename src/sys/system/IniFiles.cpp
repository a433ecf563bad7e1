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
  return !s.empty() && TryStrToInt(s, v) ? v : def;
}

bool TCustomIniFile::ReadBool(const String& section, const String& ident, bool def) const {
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

TMemIniFile::TMemIniFile(const String& fileName, TBoundedRead read, TEncoding* encoding)
    : TCustomIniFile(fileName), fEncoding(encoding) {
  const std::string path = ToPosixPath(fileName);
  struct stat st;
  if (fileName.empty() || path.find('\0') != std::string::npos || ::stat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) RaiseOpenError(fileName, EISDIR);
  if (!S_ISREG(st.st_mode)) {
    ReportIgnored(fileName, u"not a regular file");
    return;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) RaiseOpenError(fileName, errno);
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
    if (got == bytes.size() && got <= read.Limit) bytes.resize(std::min(read.Limit + 1, got * 2));
  }
  if (got > read.Limit) {
    ReportIgnored(fileName, tooLarge);
    return;
  }
  bytes.resize(got);
  LoadFromBytes(bytes);
}

void TMemIniFile::LoadFromBytes(const TBytes& bytes) {
  TEncoding* found = nullptr;
  Integer bom = TEncoding::GetBufferEncoding(bytes, found, fEncoding ? fEncoding : TEncoding::ANSI());
  Parse(found->GetString(bytes.data() + bom, bytes.size() - static_cast<size_t>(bom)));
}

void TMemIniFile::SetStrings(const TStrings* lines) {
  String text;
  for (Integer i = 0; i < lines->Count(); ++i) {
    text += lines->Strings(i);
    text += u'\n';
  }
  Parse(text);
}

void TMemIniFile::Parse(const String& text) {
  fSections.clear();
  fSectionIndex.clear();
  TSection* current = nullptr;
  // Bounds are trimmed in place (blanks and control characters, as Trim does), so that a
  // line costs no copies but its name and value.
  auto trim = [&text](size_t& b, size_t& e) {
    while (b < e && text[b] <= u' ') ++b;
    while (e > b && text[e - 1] <= u' ') --e;
  };
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = pos;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    size_t b = pos, e = end;
    pos = end + 1;
    if (end < text.size() && text[end] == u'\r' && pos < text.size() && text[pos] == u'\n') ++pos;
    trim(b, e);
    if (b == e || text[b] == u';' || text[b] == u'#') continue;
    if (text[b] == u'[') {
      // The name runs to the last "]" of the line (to its end without one).
      size_t nb = b + 1, ne = e;
      while (ne > nb && text[ne - 1] != u']') --ne;
      if (ne > nb) --ne;
      else ne = e;
      trim(nb, ne);
      String name = text.substr(nb, ne - nb);
      String key = AnsiUpperCase(name);
      auto it = fSectionIndex.find(key);
      if (it == fSectionIndex.end()) {
        it = fSectionIndex.emplace(std::move(key), fSections.size()).first;
        fSections.push_back(TSection{std::move(name), {}, {}});
      }
      current = &fSections[it->second];
      continue;
    }
    size_t eq = b;
    while (eq < e && text[eq] != u'=') ++eq;
    if (!current || eq == e) continue;  // outside a section, or a broken line
    size_t kb = b, ke = eq, vb = eq + 1, ve = e;
    trim(kb, ke);
    if (kb == ke) continue;
    trim(vb, ve);
    String name = text.substr(kb, ke - kb);
    if (current->Index.emplace(AnsiUpperCase(name), current->Values.size()).second)
      current->Values.emplace_back(std::move(name), text.substr(vb, ve - vb));
  }
}

const TMemIniFile::TSection* TMemIniFile::FindSection(const String& section) const {
  auto it = fSectionIndex.find(AnsiUpperCase(section));
  return it == fSectionIndex.end() ? nullptr : &fSections[it->second];
}

String TMemIniFile::ReadString(const String& section, const String& ident, const String& def) const {
  const TSection* s = FindSection(section);
  if (!s) return def;
  auto it = s->Index.find(AnsiUpperCase(ident));
  return it == s->Index.end() ? def : s->Values[it->second].second;
}

void TMemIniFile::ReadSection(const String& section, TStrings* strings) const {
  strings->BeginUpdate();
  try {
    strings->Clear();
    if (const TSection* s = FindSection(section))
      for (const auto& v : s->Values) strings->Add(v.first);
  } catch (...) {
    strings->EndUpdate();
    throw;
  }
  strings->EndUpdate();
}

void TMemIniFile::ReadSections(TStrings* strings) const {
  strings->BeginUpdate();
  try {
    strings->Clear();
    for (const TSection& s : fSections) strings->Add(s.Name);
  } catch (...) {
    strings->EndUpdate();
    throw;
  }
  strings->EndUpdate();
}

bool TMemIniFile::SectionExists(const String& section) const { return FindSection(section) != nullptr; }

bool TMemIniFile::ValueExists(const String& section, const String& ident) const {
  const TSection* s = FindSection(section);
  return s && s->Index.count(AnsiUpperCase(ident)) != 0;
}
