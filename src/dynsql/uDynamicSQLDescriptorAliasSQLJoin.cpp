/*
 * Reads the parent alias and column out of a JOIN fragment. FindParentBinding takes the last
 * identifier before ON as the joined alias and collects the operands of a comparison in four
 * slots, from which PickParentSide takes the side opposite the joined alias. In LEFT JOIN Orders O
 * ON O.ID = P.Order_ID the slots hold O, ID, P and Order_ID, so the binding is alias P, field
 * Order_ID.
 */
#include "dynsql/uDynamicSQLDescriptorAliasSQLJoin.h"

#include "appservices/uPmLogKinds.h"
#include "dynsql/uSql.h"
#include "runtime/iZOZStrings.h"
#include "sys/system/LocaleText.h"

PM_CLASS_IMPL(TPmSQLJoin)

void TPmSQLJoin::PickParentSide(const String& joined, const String (&operands)[4], String& field, String& alias) {
  field.clear();
  // Both names are raised, so letter case does not matter; if both sides name the joined alias,
  // the first test wins.
  const String j = AnsiUpperCase(joined);
  if (j == AnsiUpperCase(operands[0])) {
    field = operands[3];
    alias = operands[2];
  } else if (j == AnsiUpperCase(operands[2])) {
    field = operands[1];
    alias = operands[0];
  }
}

bool TPmSQLJoin::FindParentBinding(const String& fragment, TPmSQLJoinBindingResult& bindingResult) {
  CFxLog::Log(DataProtectionReportExportLog(), llDebug, u"Parse SQL JOIN Fragment: \"" + fragment + u"\"");
  try {
    IPtr<IPmSqlTokenizer> tokenizer = TPmSqlTokenizer::New(fragment);
    bindingResult = {};
    String joined, field, alias;
    String operands[4];
    Integer slot = 0;
    bool on = false;
    // Operands beyond the four slots of one comparison: no binding.
    auto overflow = [&] {
      field.clear();
      alias.clear();
      for (String& o : operands) o.clear();
    };
    for (; !tokenizer->Eof(); tokenizer->Next()) {
      IPtr<IPmTokenizerToken<TPmSqlToken>> token = tokenizer->GetCurrent();
      const TPmSqlToken kind = token->GetToken();
      if (on) {
        if (kind == nstWhiteSpace) continue;
        if (kind == nstAnd || kind == nstOr) {
          PickParentSide(joined, operands, field, alias);
          slot = 0;
        } else if (kind == nstIdent || kind == nstString) {
          if (slot > 3) {
            overflow();
            break;
          }
          operands[slot++] = token->GetValue();
        } else if (kind == nstParameter) {
          // A parameter fills two slots; with fewer left it counts as one operand too many.
          if (slot > 2) {
            overflow();
            break;
          }
          // The cleared pair stands for alias and column, so O.ID = :X leaves the field empty.
          operands[slot++].clear();
          operands[slot++].clear();
        }
      } else if (kind == nstIdent) {
        joined = token->GetValue();
      } else if (kind == nstOn) {
        on = true;
      }
    }
    // A field picked at the last AND or OR is kept; the comparison still in the slots is tried
    // only when there is none.
    if (ZOZString::IsBlank(field)) PickParentSide(joined, operands, field, alias);
    bindingResult.Alias = alias;
    bindingResult.FieldName = field;
    return true;
  } catch (const std::exception&) {
    bindingResult = {};
    CFxLog::Log(DataProtectionReportExportLog(), llException, u"Parse SQL JOIN Error.");
    return false;
  }
}
