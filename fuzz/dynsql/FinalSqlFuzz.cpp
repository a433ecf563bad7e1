// A condition's template and its values (any UTF-16 code units, the input's bytes taken in
// pairs; the first unit holds the switches, then template and values separated by U+0000)
// through the final SQL with a fake link: either PmError 2921, or the macro-expanded
// template with each value's placeholder replaced once by a value that reads as literals
// only (a value named "A" is never inserted). With
// full text on, a search whose words name no value and hold no "#" gives the SQL of the
// full-text builder, expanded and filled the same way; no word ever leaves its mark behind.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/FuzzTarget.h"
#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "dynsql/DynSqlUnits.h"
#include "dynsql/support/FakeConditionLink.h"
#include "dynsql/uDynamicSQLConditionFinalSQL.h"
#include "dynsql/uDynamicSQLConditionFullTextSQL.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "runtime/uError.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"

namespace {
void FinalSqlCheck(bool ok) {
  if (!ok) __builtin_trap();
}

const char16_t* const kFinalSqlNames[] = {u"{:VALUE}", u"{:HIGH}", u"{OPTION}", u"A"};

// 1-based position of sub in s, letter case ignored as the value names are; 0 when none.
Integer PosText(const String& sub, const String& s) {
  for (size_t i = 0; !sub.empty() && i + sub.size() <= s.size(); ++i)
    if (SameText(s.substr(i, sub.size()), sub)) return static_cast<Integer>(i) + 1;
  return 0;
}

// A placeholder "{:NAME}" or "{NAME}" at i (letters, digits, "_" or national letters): its
// length, 0 when none.
size_t PlaceholderAt(const String& s, size_t i) {
  if (s[i] != u'{') return 0;
  size_t k = i + 1 < s.size() && s[i + 1] == u':' ? i + 2 : i + 1;
  const size_t start = k;
  while (k < s.size() && (s[k] == u'_' || (s[k] >= u'0' && s[k] <= u'9') || ((s[k] | 0x20) >= u'a' && (s[k] | 0x20) <= u'z') || (s[k] >= 0x80 && (s[k] < 0xE000 || s[k] > 0xF8FF))))
    ++k;
  return k > start && k < s.size() && s[k] == u'}' ? k + 1 - i : 0;
}

// What the one pass over the expanded text must give: every placeholder that names a value
// (the first in list order) replaced by its value, an empty one by nothing; no
// other name is replaced.
bool MatchesExpansion(const String& expanded, const String& out, TPmParameters* values) {
  size_t o = 0;
  for (size_t i = 0; i < expanded.size();) {
    TPmParameter* match = nullptr;
    const size_t length = PlaceholderAt(expanded, i);
    for (Integer k = 0; k < values->Count() && !match && length > 0; ++k)
      if (SameText(expanded.substr(i, length), values->GetParam(k)->Name())) match = values->GetParam(k);
    if (!match) {
      if (o >= out.size() || out[o] != expanded[i]) return false;
      ++o, ++i;
      continue;
    }
    String value = match->GetAsString();
    if (!TPmFinalSQL::IsLiteralValue(value)) return false;
    if (out.compare(o, value.size(), value) != 0) return false;
    o += value.size();
    i += length;
  }
  return o == out.size();
}
}  // namespace

PM_FUZZ_TARGET(fuzz_dynsql_final_sql) {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                             AppServicesUnits(), PersistenceUnits(), BackendUnits(), DynSqlUnits()});
  if (size < 2) return 0;
  uint16_t flags;
  std::memcpy(&flags, data, 2);
  String input((size - 2) / 2, u'\0');
  std::memcpy(input.data(), data + 2, input.size() * 2);

  std::vector<String> parts;
  for (size_t start = 0;;) {
    const size_t end = input.find(u'\0', start);
    parts.push_back(input.substr(start, end == String::npos ? String::npos : end - start));
    if (end == String::npos || parts.size() > 4) break;
    start = end + 1;
  }

  auto* link = New<TFakeConditionLink>();
  IPtr<IPmConditionLink> linkRef(link);
  for (size_t k = 1; k < parts.size() && k <= 4; ++k) link->SetValueParam(kFinalSqlNames[k - 1], parts[k]);
  link->ConvertWildChars = (flags & 1) != 0;
  link->DoUpper = (flags & 2) != 0;
  const bool fullText = (flags & 4) != 0;
  link->Fulltext = fullText;
  link->SetBagBoolean(u"{FULLTEXTON}", fullText);
  link->PhraseChar = (flags & 8) ? u'"' : 0;

  IPtr<IPmFinalSQL> finalSQL = AsIntf<IPmFinalSQL>(ConditionLinkIOC()->New(u"FinalSQL"));
  finalSQL->SetConditionLink(linkRef);
  String sql = parts[0];
  try {
    finalSQL->ProcessValues(sql, (flags & 16) != 0);
  } catch (const PmError& e) {
    FinalSqlCheck(e.ErrorCode() == 2921);
    return 0;
  }
  // The expected expansion, from the same values as the pipeline sees them.
  TPmParameters values;
  values.Assign(link->Values.get());
  if (link->ConvertWildChars)
    for (Integer k = 0; k < values.Count(); ++k)
      values.GetParam(k)->SetAsString(SearchMaskToLike(values.GetParam(k)->GetAsString()));
  const bool upper = link->DoUpper || (flags & 16) != 0;
  String templ = parts[0];

  if (fullText) {
    // The marks that hold the words' places are private-use characters none of the inputs has.
    for (Char c : sql)
      if (c >= 0xE000 && c <= 0xF8FF) FinalSqlCheck(input.find(c) != String::npos);
    const String search = values.ParamAsString(u"{:VALUE}", u"");
    if (search.find(u'#') != String::npos) return 0;
    for (Integer k = 0; k < values.Count(); ++k)
      if (PosText(values.GetParam(k)->Name(), search) > 0) return 0;
    IPtr<IPmFullTextConditionOnWord> word(static_cast<IPmFullTextConditionOnWord*>(New<TPmFullTextConditionOnWord>()));
    IPtr<IPmFullTextConditionFinalSQL> builder(
        static_cast<IPmFullTextConditionFinalSQL*>(New<TPmFullTextConditionFinalSQL>()));
    builder->SetOnWord(word);
    word->SetReplaceMark(u"{:VALUE}");
    String parsed, error;
    FinalSqlCheck(builder->Process(templ, search, String(), link->PhraseChar ? String(1, link->PhraseChar) : String(),
                                   parsed, error, upper));
    templ = parsed;
  }
  if (upper) templ = StringReplace(templ, u"{:VALUE}", u"UPPER({:VALUE})", rfReplaceAll | rfIgnoreCase);
  String expanded;
  try {
    expanded = finalSQL->ExpandCaseOrMacro(templ, &values, upper);
  } catch (const PmError& e) {
    // Words are longer than the marks that stood in their place: only a full-text text may
    // outgrow the expansion's bound here.
    FinalSqlCheck(fullText && e.ErrorCode() == 2921);
    return 0;
  }
  FinalSqlCheck(MatchesExpansion(expanded, sql, &values));
  return 0;
}
