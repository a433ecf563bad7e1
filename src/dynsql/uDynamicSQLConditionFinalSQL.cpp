#include "dynsql/uDynamicSQLConditionFinalSQL.h"

#include <memory>
#include <utility>

#include "appservices/uSimpleIOC.h"
#include "dynsql/uDynamicSQLConditionFullTextSQL.h"
#include "dynsql/uSql.h"
#include "persistence/uParams.h"
#include "runtime/iDBTypes.h"
#include "runtime/iZOZStrings.h"
#include "runtime/uError.h"
#include "sys/system/LocaleText.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TPmFinalSQL)

namespace {
constexpr Integer kErrorCode = 2921;
constexpr Byte kTextLiteral = 11;
const char16_t* const SFullTextError = u"Chyba v rozšířené syntaxi hledání (%s)";
const char16_t* const SNotLiteral = u"Hodnota podmínky není literál SQL: %s";
const char16_t* const STooDeep = u"Bloky ##CASE jsou vnořeny příliš hluboko";
const char16_t* const STooLong = u"Rozvinutý text bloků ##CASE je příliš dlouhý";
const char16_t* const SNoLink = u"Podmínka pro sestavení SQL není nastavena";

const char16_t* const kValueMark = u"{:VALUE}";

IPmSimpleIOC* gConditionLinkIOC = nullptr;
IPmSimpleIOC* gFinalSQLIOC = nullptr;

Char AsciiUpper(Char c) { return c >= u'a' && c <= u'z' ? static_cast<Char>(c - 32) : c; }

// 1-based position of sub in s from `from` on, ASCII letters compared without case; 0 when none.
Integer PosText(const String& sub, const String& s, Integer from = 1) {
  const size_t n = sub.size();
  if (n == 0 || from < 1) return 0;
  for (size_t i = static_cast<size_t>(from) - 1; i + n <= s.size(); ++i) {
    size_t k = 0;
    while (k < n && AsciiUpper(s[i + k]) == AsciiUpper(sub[k])) ++k;
    if (k == n) return static_cast<Integer>(i) + 1;
  }
  return 0;
}

bool IsListParam(TPmParameter* param) { return param->DataType() == dtList; }

// The branch text for one value C out of the branch area B ("" when none applies).
String ChooseBranch(const String& B, const String& C) {
  String T;
  if (const Integer k = Pos(u"##" + C + u"#", B); k > 0)
    T = Copy(B, k + Length(C) + 3);
  else if (const Integer e = PosText(u"##ELSE#", B); e > 0)
    T = Copy(B, e + 8);
  if (const Integer cut = Pos(u"##", T); cut > 0) T = Copy(T, 1, cut - 1);
  return T;
}

[[noreturn]] void Refuse(const String& value) {
  throw PmError(kErrorCode, SNotLiteral, esInformational, {value});
}
}  // namespace

bool TPmFinalSQL::IsLiteralValue(const String& AValue) {
  if (AValue.empty()) return true;
  IPtr<IPmSqlTokenizer> tokenizer;
  try {
    tokenizer = TPmSqlTokenizer::New(AValue);
  } catch (const ENotMatched&) {
    return false;
  }
  // item := sign? number | N? string | NULL, items separated by commas.
  enum { wantItem, afterSign, afterPrefix, afterItem } state = wantItem;
  try {
    for (; !tokenizer->Eof(); tokenizer->Next()) {
      IPtr<IPmTokenizerToken<TPmSqlToken>> token = tokenizer->GetCurrent();
      const String value = token->GetValue();
      switch (token->GetToken()) {
        case nstWhiteSpace:
          if (state == afterPrefix) return false;
          break;
        case nstMinus:
        case nstPlus:
          if (state != wantItem) return false;
          state = afterSign;
          break;
        case nstNumber:
          if (state != wantItem && state != afterSign) return false;
          state = afterItem;
          break;
        case nstIdent:
          if (state != wantItem || !SameText(value, u"N")) return false;
          state = afterPrefix;
          break;
        case nstString: {
          if (state != wantItem && state != afterPrefix) return false;
          // The tokenizer also reads a text that ends inside a quote; a literal must close.
          const String inner = Copy(value, 2, Length(value) - 2);
          if (Length(value) < 2 || value.back() != u'\'' || StringReplace(inner, u"''", u"", rfReplaceAll).find(u'\'') !=
                                                                 String::npos)
            return false;
          state = afterItem;
          break;
        }
        case nstNull:
          if (state != wantItem) return false;
          state = afterItem;
          break;
        case nstComma:
          if (state != afterItem) return false;
          state = wantItem;
          break;
        default: return false;
      }
    }
  } catch (const ENotMatched&) {
    return false;
  }
  return state == afterItem;
}

String TPmFinalSQL::ExpandCaseOrMacro(const String& AText, TPmParameters* AValues, bool AnUpperCase) {
  return Expand(AText, AValues, AnUpperCase, 0);
}

String TPmFinalSQL::Expand(const String& AText, TPmParameters* AValues, bool AnUpperCase, Integer ADepth) {
  if (!AValues) return AText;
  if (ADepth > MaxNesting) throw PmError(kErrorCode, STooDeep, esInformational);
  String R = AText;
  for (Integer P; (P = PosText(u"##CASE", R)) > 0;) {
    const bool isOr = PosText(u"##CASEOR", R, P) == P;
    const String S = isOr ? u" OR " : u"";
    Delete(R, P, isOr ? 8 : 6);

    // The name runs up to the character before the first "#" after the marker.
    const Integer hash = PosEx(u"#", R, P);
    const Integer H = hash > 0 ? hash - 1 : Length(R) + 1;
    const String rawName = Copy(R, P, H - P);

    Integer E = PosText(u"##END#", R, P);
    const Integer N = PosText(u"##CASE", R, P);
    if (N > 0 && (E == 0 || N < E)) {
      R = Copy(R, 1, N - 1) + Expand(Copy(R, N), AValues, AnUpperCase, ADepth + 1);
      E = PosText(u"##END#", R, P);
    }

    String X;
    const String name = UpperCase(Trim(rawName));
    for (Integer i = 0; i < AValues->Count(); ++i) {
      TPmParameter* param = AValues->GetParam(i);
      if (UpperCase(Trim(param->Name())) != name) continue;
      if (!IsListParam(param)) X = AnUpperCase ? AnsiUpperCase(param->GetAsString()) : param->GetAsString();
      break;
    }

    // The branch area: only what follows the name matters, as no name holds a "#".
    const String B = E > 0 ? Copy(R, P, E - P) : Copy(R, P);
    String O;
    auto add = [&](const String& C) {
      const String T = ChooseBranch(B, C);
      if (!Trim(T).empty()) {
        O += S;
        O += T;
        if (Length(O) > MaxExpandedLength) throw PmError(kErrorCode, STooLong, esInformational);
      }
    };
    if (isOr) {
      for (String rest = X; !rest.empty();) {
        const String C = ZOZToken::GetToken(rest, u";");
        if (!C.empty()) add(C);
      }
    } else {
      add(X);
    }

    const Integer blockEnd = E > 0 ? E + 6 : Length(R);
    Delete(R, P, blockEnd - P + 1);
    if (isOr) {
      O = Copy(O, 4);
      if (!Trim(O).empty()) O = u" (" + O + u") ";
    }
    Insert(O, R, P);
    if (Length(R) > MaxExpandedLength) throw PmError(kErrorCode, STooLong, esInformational);
  }
  if (R == u"\n") R.clear();
  return R;
}

void TPmFinalSQL::ProcessValues(String& AResult, bool AIgnoreCase) {
  IPmConditionLink* L = fConditionLink.get();
  if (!L) throw PmError(kErrorCode, SNoLink, esInformational);
  const bool U = AIgnoreCase || L->GetDoUpper();

  auto V = std::make_unique<TPmParameters>();
  if (TPmParameters* values = L->GetValuesParams()) V->Assign(values);
  TPmParameters* bag = L->GetValueBag() ? L->GetValueBag()->AsList() : nullptr;

  const TPmDynamicConditionDataType dataType = L->GetDataType();
  if (dataType == ctSpecial) {
    const Integer subtype = L->GetSpecialSubtype();
    if (subtype == 17 || subtype == 18 || subtype == 22)
      V->GetOrCreateParam(dtString, u"{OPTION}")->SetAsString(bag ? bag->ParamAsString(u"{OPTION}", u"0") : u"0");
  }

  auto forEachValue = [&](auto&& change) {
    for (Integer i = 0; i < V->Count(); ++i)
      if (TPmParameter* param = V->GetParam(i); !IsListParam(param)) param->SetAsString(change(param->GetAsString()));
  };
  if (L->GetConvertWildChars()) forEachValue([](const String& text) { return SearchMaskToLike(text); });

  bool fullText = false;
  if (L->SupportFulltext() && bag && bag->ParamAsBoolean(u"{FULLTEXTON}", false)) {
    IPtr<IPmFullTextConditionFinalSQL> F = AsIntf<IPmFullTextConditionFinalSQL>(FinalSQLIOC()->New(u"FullTextConditionFinalSQL"));
    IPtr<IPmFullTextConditionOnWord> W = AsIntf<IPmFullTextConditionOnWord>(FinalSQLIOC()->New(u"FullTextConditionOnWord"));
    F->SetOnWord(W);
    W->SetTemplate(AResult);
    W->SetReplaceMark(kValueMark);
    const Char escape = L->GetFulltextEscapeChar();
    const Char phrase = L->GetFulltextPhraseChar();
    String parsed, error;
    const bool ok = F->Process(AResult, V->ParamAsString(kValueMark, u""), escape ? String(1, escape) : String(),
                               phrase ? String(1, phrase) : String(), parsed, error, U);
    AResult = parsed;
    if (!ok) throw PmError(kErrorCode, SFullTextError, esInformational, {error});
    fullText = true;
  }

  if (!fullText && L->IsNeedNationalConstPrefix()) {
    const String prefix = iDBTypes::NationalStringPrefix(kTextLiteral);
    forEachValue([&](const String& text) { return prefix + text; });
  }

  if (dataType == ctDateTime && L->GetUsedKind() == ckRange && V->ParamExist(u"{:HIGH}"))
    V->ParamByName(u"{:HIGH}")->SetAsString(L->GetDateToValueHighIncreased());

  String R = AResult;
  if (U) R = StringReplace(R, kValueMark, u"UPPER({:VALUE})", rfReplaceAll | rfIgnoreCase);
  R = ExpandCaseOrMacro(R, V.get(), U);

  // One pass over the condition's own text: an inserted value is never scanned again.
  String out;
  for (size_t i = 0; i < R.size();) {
    TPmParameter* match = nullptr;
    for (Integer k = 0; k < V->Count() && !match; ++k) {
      TPmParameter* param = V->GetParam(k);
      const String& name = param->Name();
      if (!name.empty() && !IsListParam(param) && i + name.size() <= R.size() &&
          SameText(R.substr(i, name.size()), name))
        match = param;
    }
    if (!match) {
      out += R[i++];
      continue;
    }
    const String value = match->GetAsString();
    if (!IsLiteralValue(value)) {
      AResult.clear();
      Refuse(value);
    }
    out += value;
    i += match->Name().size();
  }
  AResult = std::move(out);
}

IPmSimpleIOC* ConditionLinkIOC() { return gConditionLinkIOC; }
IPmSimpleIOC* FinalSQLIOC() { return gFinalSQLIOC; }

void InitializeDynamicSQLConditionFinalSQL() {
  gConditionLinkIOC = New<TPmSimpleIOC>();
  gConditionLinkIOC->_AddRef();
  gConditionLinkIOC->RegisterType(u"FinalSQL", [] { return IPtr<IInterface>(static_cast<IPmFinalSQL*>(New<TPmFinalSQL>())); });
  gFinalSQLIOC = New<TPmSimpleIOC>();
  gFinalSQLIOC->_AddRef();
  gFinalSQLIOC->RegisterType(u"FullTextConditionFinalSQL", [] {
    return IPtr<IInterface>(static_cast<IPmFullTextConditionFinalSQL*>(New<TPmFullTextConditionFinalSQL>()));
  });
  gFinalSQLIOC->RegisterType(u"FullTextConditionOnWord", [] {
    return IPtr<IInterface>(static_cast<IPmFullTextConditionOnWord*>(New<TPmFullTextConditionOnWord>()));
  });
}

void FinalizeDynamicSQLConditionFinalSQL() {
  if (IPmSimpleIOC* ioc = std::exchange(gFinalSQLIOC, nullptr)) ioc->_Release();
  if (IPmSimpleIOC* ioc = std::exchange(gConditionLinkIOC, nullptr)) ioc->_Release();
}
