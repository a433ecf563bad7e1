// The completion parser over any bytes taken as UTF-16 source, also answering every used
// unit with the same text, then its lookups over names taken from that text: no crash,
// no hang, no leak, and no lookup reaches an entity that a clear has freed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/FuzzTarget.h"
#include "scripting/uISParser.h"

namespace {
// Identifiers and dotted names of the text, a few of them.
std::vector<String> Names(const String& text) {
  std::vector<String> names;
  String cur;
  auto flush = [&] {
    if (!cur.empty() && names.size() < 24) names.push_back(cur);
    cur.clear();
  };
  for (Char c : text) {
    bool part = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' ||
                c == u'.' || c >= 0x80;
    if (part) cur += c;
    else flush();
  }
  flush();
  return names;
}
}  // namespace

PM_FUZZ_TARGET(fuzz_completion_parser) {
  if (size < 1 || size > 1 << 15) return 0;
  uint8_t flags = data[0];
  String text;
  for (size_t i = 1; i + 1 < size; i += 2) text += static_cast<Char>(data[i] | (data[i + 1] << 8));
  std::unique_ptr<TStringList> lines(New<TStringList>());
  lines->SetText(text);
  TCcPasPar p;
  if (flags & 1) p.OnGetUsesStreamEvent = [&text](const String&, TStrings* list) { list->SetText(text + u"\n\n"); };
  p.Parse(lines.get(), u"-loc-", flags & 2);
  p.CreateNewEntityByHeadFunc(u"-sys-", nullptr, text.substr(0, 200));
  TStringList list;
  std::vector<String> names = Names(text);
  for (const String& name : names) {
    p.CorrrectCompletion(name.substr(0, 2), name, u"", u"-loc-", 3, flags & 4, &list);
    p.GetParameters(name, 3);
    p.CorrectTextForNameFull(name);
  }
  if (flags & 8) {
    p.ClearEntitiesByUnitName(u"-loc-");
    for (Integer i = 0; i < p.LastResultList()->Count(); ++i) static_cast<TCcParEntity*>(p.LastResultList()->Objects(i))->NameEnt();
    p.Parse(lines.get(), u"again", true);
    if (!names.empty()) p.CorrrectCompletion(u"", names[0], u"", u"again", 1, false, &list);
  }
  return 0;
}
