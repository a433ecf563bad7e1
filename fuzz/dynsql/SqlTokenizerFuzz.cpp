// Outside SQL text (any UTF-16 code units, the input's bytes taken in pairs) through the SQL
// tokenizer, the JOIN-fragment binding and the JOIN/WHERE mark check: a token chain whose
// values give the text back, or ENotMatched; nothing else.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/FuzzTarget.h"
#include "appservices/AppServicesUnits.h"
#include "dynsql/uDynamicSQLDescriptors.h"
#include "dynsql/uSql.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"

namespace {
void SqlTokenizerCheck(bool ok) {
  if (!ok) __builtin_trap();
}
}  // namespace

PM_FUZZ_TARGET(fuzz_sql_tokenizer) {
  // The logs of the JOIN binding need the platform's units.
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits()});
  String text(size / 2, u'\0');
  std::memcpy(text.data(), data, text.size() * 2);

  bool readable = true;
  try {
    IPtr<IPmSqlTokenizer> t = TPmSqlTokenizer::New(text);
    String joined;
    Integer count = 0;
    for (; !t->Eof(); t->Next()) {
      SqlTokenizerCheck(t->GetPosition() == Length(joined) + 1);
      joined += t->GetCurrent()->GetValue();
      ++count;
    }
    SqlTokenizerCheck(joined == text);
    SqlTokenizerCheck(t->GetPosition() == (text.empty() ? 0 : Length(text) + 1));
    t->First();
    for (; !t->Eof(); t->Next()) --count;
    SqlTokenizerCheck(count == 0);
  } catch (const ENotMatched&) {
    readable = false;
  }

  TPmSQLJoinBindingResult binding{u"x", u"y"};
  IPtr<IPmSQLJoin> join = New<TPmSQLJoin>();
  const bool bound = join->FindParentBinding(text, binding);
  // The scan stops at a fifth operand, so an unreadable rest may go unseen.
  if (readable) SqlTokenizerCheck(bound);
  if (!bound) SqlTokenizerCheck(binding.Alias.empty() && binding.FieldName.empty());

  TPmDynamicSQLDatasetDesc dataSet;
  dataSet.SQL = text;
  try {
    (void)dataSet.MatchingJoinWhereMarks();
    SqlTokenizerCheck(readable);
  } catch (const ENotMatched&) {
    SqlTokenizerCheck(!readable);
  }
  (void)dataSet.MasterFields();
  return 0;
}
