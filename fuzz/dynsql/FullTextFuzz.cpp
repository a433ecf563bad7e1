// A user's full-text search text (any UTF-16 code units, the input's bytes taken in pairs;
// the first unit picks escape, phrase and upper case) through the full-text builder: SQL
// whose tokens are only the template's own, the operators, parentheses and quoted words,
// or an error text and no SQL. The same text as a quoted search mask gives a string literal.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/FuzzTarget.h"
#include "appservices/AppServicesUnits.h"
#include "dynsql/iDynamicSQL.h"
#include "dynsql/uDynamicSQLConditionFinalSQL.h"
#include "dynsql/uDynamicSQLConditionFullTextSQL.h"
#include "dynsql/uSql.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"

namespace {
void FullTextCheck(bool ok) {
  if (!ok) __builtin_trap();
}

bool OnlyOwnTokens(const String& sql) {
  IPtr<IPmSqlTokenizer> t = TPmSqlTokenizer::New(sql);
  for (; !t->Eof(); t->Next()) {
    IPtr<IPmTokenizerToken<TPmSqlToken>> token = t->GetCurrent();
    switch (token->GetToken()) {
      case nstWhiteSpace:
      case nstLeftParen:
      case nstRightParen:
      case nstAnd:
      case nstOr:
      case nstNot:
      case nstString:
      case nstEqual: break;
      case nstIdent:
        if (token->GetValue() != u"C") return false;
        break;
      default: return false;
    }
  }
  return true;
}
}  // namespace

PM_FUZZ_TARGET(fuzz_dynsql_full_text) {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits()});
  if (size < 2) return 0;
  uint16_t flags;
  std::memcpy(&flags, data, 2);
  String text((size - 2) / 2, u'\0');
  std::memcpy(text.data(), data + 2, text.size() * 2);

  IPtr<IPmFullTextConditionOnWord> onWord(New<TPmFullTextConditionOnWord>());
  onWord->SetReplaceMark(u"{:VALUE}");
  IPtr<IPmFullTextConditionFinalSQL> builder(New<TPmFullTextConditionFinalSQL>());
  builder->SetOnWord(onWord);
  String parsed, error;
  const bool ok = builder->Process(u"X /*FULLTEXT*/C={:VALUE}/*FULLTEXT*/ Y", text, (flags & 1) ? u"\\" : u"",
                                   (flags & 2) ? u"\"" : u"", parsed, error, (flags & 4) != 0);
  if (ok) {
    FullTextCheck(error.empty());
    if (!parsed.empty()) {
      FullTextCheck(parsed.starts_with(u"X  ( ") && parsed.ends_with(u" )  Y"));
      FullTextCheck(OnlyOwnTokens(parsed.substr(1, parsed.size() - 2)));
    }
  } else {
    FullTextCheck(parsed.empty() && !error.empty());
  }

  const String like = SearchMaskToLike(u"'" + text + u"'");
  FullTextCheck(TPmFinalSQL::IsLiteralValue(like));
  return 0;
}
