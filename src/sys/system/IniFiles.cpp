#include "sys/system/IniFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "sys/system/Encoding.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Format.h"
#include "sys/system/LocaleText.h"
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
                             {fileName, UTF8ToString(std::strerror(S_ISDIR(st.st_mode) ? EISDIR : errno))}));
  TBytes bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) throw EReadError();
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
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find_first_of(u"\r\n", pos);
    if (end == String::npos) end = text.size();
    String line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (end < text.size() && text[end] == u'\r' && pos < text.size() && text[pos] == u'\n') ++pos;
    if (line.empty() || line[0] == u';' || line[0] == u'#') continue;
    if (line[0] == u'[') {
      size_t close = line.rfind(u']');
      String name = Trim(line.substr(1, close == String::npos || close == 0 ? String::npos : close - 1));
      String key = AnsiUpperCase(name);
      auto it = fSectionIndex.find(key);
      if (it == fSectionIndex.end()) {
        it = fSectionIndex.emplace(key, fSections.size()).first;
        fSections.push_back(TSection{name, {}, {}});
      }
      current = &fSections[it->second];
      continue;
    }
    size_t eq = line.find(u'=');
    if (!current || eq == String::npos) continue;  // outside a section, or a broken line
    String name = Trim(line.substr(0, eq));
    if (name.empty()) continue;
    if (current->Index.emplace(AnsiUpperCase(name), current->Values.size()).second)
      current->Values.emplace_back(name, Trim(line.substr(eq + 1)));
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
