#include "dynsql/uDynamicSQLConditionFinalSQL.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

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

// A string literal that closes, its inner quotes doubled (the tokenizer also reads a text
// that ends inside a quote).
bool IsClosedString(const String& value) {
  if (Length(value) < 2 || value.front() != u'\'' || value.back() != u'\'') return false;
  const String inner = Copy(value, 2, Length(value) - 2);
  return StringReplace(inner, u"''", u"", rfReplaceAll).find(u'\'') == String::npos;
}

// The search words of one full-text condition and the marks that hold their places; the
// user's brackets carry marks of their own, so that the finished SQL can tell them from the
// template's.
struct TWordMarks {
  Char Sentinel = 0;
  std::vector<String> Words;
  std::vector<String> Sections;  // the template's section written for each word

  String Mark(const String& AWord) {
    if (AWord.find(Sentinel) != String::npos) Refuse(AWord);
    Words.push_back(AWord);
    return String(1, Sentinel) + IntToStr(static_cast<Integer>(Words.size() - 1)) + String(1, Sentinel);
  }
  const String& Section(const String& AText) { return Sections.emplace_back(AText); }
  // The word of the mark at i, which moves past it; a mark the macros cut apart is refused.
  const String& Word(const String& R, size_t& i) const {
    const size_t close = R.find(Sentinel, i + 1);
    Integer index = -1;
    if (close == String::npos || close == i + 1 || close - i > 10 ||
        !TryStrToInt(R.substr(i + 1, close - i - 1), index) || index < 0 ||
        static_cast<size_t>(index) >= Words.size() || R[i + 1] < u'0' || R[i + 1] > u'9')
      Refuse(StringReplace(R.substr(i, 20), String(1, Sentinel), u"", rfReplaceAll));
    i = close + 1;
    return Words[static_cast<size_t>(index)];
  }

  // The full-text SQL with every bracket the user typed marked: the user's text is all that
  // stands between the sections, inside the automaton's own " ( " and " ) ". A section that
  // holds a word is found by its mark, which no text of the user holds.
  String MarkUserBrackets(const String& AParsed, size_t APrefix, size_t ASuffix) const {
    if (AParsed.empty()) return AParsed;
    if (AParsed.size() < APrefix + ASuffix + 6) Refuse(AParsed);
    const size_t end = AParsed.size() - ASuffix - 3;
    String out = AParsed.substr(0, APrefix + 3);
    size_t next = 0, at = String::npos;
    auto locate = [&](size_t from) {
      at = String::npos;
      if (next == Sections.size()) return;
      const String& section = Sections[next];
      const size_t offset = section.find(Sentinel);
      if (offset == String::npos) {
        if (AParsed.compare(from, section.size(), section) == 0) at = from;
      } else if (const size_t found = AParsed.find(Sentinel, from); found != String::npos && found >= from + offset) {
        at = found - offset;
      }
    };
    locate(APrefix + 3);
    for (size_t i = APrefix + 3; i < end;) {
      if (at == i) {
        const String& section = Sections[next];
        if (AParsed.compare(i, section.size(), section) != 0) Refuse(AParsed);
        out += section;
        i += section.size();
        ++next;
        locate(i);
        continue;
      }
      const Char c = AParsed[i];
      if (c == u'(' || c == u')') {
        out += Sentinel;
        out += c;
        out += Sentinel;
      } else {
        out += c;
      }
      ++i;
      if (at == String::npos && next < Sections.size() && Sections[next].find(Sentinel) == String::npos) locate(i);
    }
    if (next != Sections.size()) Refuse(AParsed);
    out += AParsed.substr(end);
    return out;
  }
};

// Hands every word to the real on-word object as a mark; the words come in at the very end.
class TMarkingOnWord : public TImplements<TPmInterfacedObject, IPmFullTextConditionOnWord> {
  PM_CLASS_INLINE(TMarkingOnWord, u"TMarkingOnWord", TImplements<TPmInterfacedObject, IPmFullTextConditionOnWord>)
 public:
  TMarkingOnWord(IPtr<IPmFullTextConditionOnWord> AWord, TWordMarks& AMarks) : fWord(std::move(AWord)), fMarks(AMarks) {}
  String Complete(const String& AWord) override { return fMarks.Section(fWord->Complete(fMarks.Mark(AWord))); }
  String GetTemplate() override { return fWord->GetTemplate(); }
  void SetTemplate(const String& AValue) override { fWord->SetTemplate(AValue); }
  String GetReplaceMark() override { return fWord->GetReplaceMark(); }
  void SetReplaceMark(const String& AValue) override { fWord->SetReplaceMark(AValue); }

 private:
  IPtr<IPmFullTextConditionOnWord> fWord;
  TWordMarks& fMarks;
};

// A private-use character that neither the template nor any value name or text holds.
Char FreeCharacter(const String& ATemplate, TPmParameters* AValues) {
  std::vector<bool> used(0x10000);
  auto note = [&](const String& text) {
    for (Char c : text) used[c] = true;
  };
  note(ATemplate);
  for (Integer i = 0; i < AValues->Count(); ++i) {
    TPmParameter* param = AValues->GetParam(i);
    note(param->Name());
    if (!IsListParam(param)) note(param->GetAsString());
  }
  for (Char c = 0xE000; c <= 0xF8FF; ++c)
    if (!used[c]) return c;
  Refuse(AValues->ParamAsString(kValueMark, u""));
}

// A piece of text a user gave: a search word (quoted by the pipeline), a bracket of the search
// or a value's text.
enum class TSpanKind : uint8_t { Word, Bracket, Value };
struct TUserSpan {
  size_t Start, End;
  TSpanKind Kind;
  String Text;
};

// One token of the final SQL; Kind -1 for a character no rule reads.
struct TSqlPiece {
  int Kind;
  size_t Start, End;
  String Value;
};

std::vector<TSqlPiece> SqlPieces(const String& sql) {
  std::vector<TSqlPiece> pieces;
  size_t at = 0;
  while (at < sql.size()) {
    try {
      IPtr<IPmSqlTokenizer> tokenizer = TPmSqlTokenizer::New(at ? sql.substr(at) : sql);
      for (; !tokenizer->Eof(); tokenizer->Next()) {
        IPtr<IPmTokenizerToken<TPmSqlToken>> token = tokenizer->GetCurrent();
        String value = token->GetValue();
        if (value.empty()) break;
        pieces.push_back({token->GetToken(), at, at + value.size(), std::move(value)});
        at = pieces.back().End;
      }
      if (at < sql.size()) pieces.push_back({-1, at, at + 1, {}}), ++at;
    } catch (const ENotMatched&) {
      // Read on behind it: the check only asks about the tokens that touch a user's text.
      pieces.push_back({-1, at, at + 1, {}});
      ++at;
    }
  }
  return pieces;
}

bool HasBadCodeUnit(const String& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const Char c = text[i];
    if (c == 0) return true;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        ++i;
        continue;
      }
      return true;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) return true;
  }
  return false;
}

// Whether a token that touches a value's text keeps it a literal: wholly inside the value,
// a number, string, NULL, sign, comma or the national prefix before a string; reaching
// beyond it, only a closed string, a number or white space.
bool KeepsLiteral(const std::vector<TSqlPiece>& pieces, size_t k, const TUserSpan& span) {
  const TSqlPiece& piece = pieces[k];
  const bool inside = piece.Start >= span.Start && piece.End <= span.End;
  switch (piece.Kind) {
    case nstString: return IsClosedString(piece.Value);
    case nstNumber:
    case nstWhiteSpace: return true;
    case nstNull:
    case nstComma:
    case nstPlus:
    case nstMinus: return inside;
    case nstIdent:
      return inside && SameText(piece.Value, u"N") && k + 1 < pieces.size() && pieces[k + 1].Kind == nstString &&
             pieces[k + 1].Start == piece.End;
    default: return false;
  }
}

// The first of the user's brackets that pairs with one of the template's, or with none.
const TUserSpan* BracketOutOfPlace(const std::vector<TSqlPiece>& pieces, const std::vector<TUserSpan>& spans) {
  std::vector<const TUserSpan*> brackets;
  for (const TUserSpan& span : spans)
    if (span.Kind == TSpanKind::Bracket) brackets.push_back(&span);
  if (brackets.empty()) return nullptr;
  size_t b = 0;
  std::vector<const TUserSpan*> open;  // nullptr for a bracket of the template
  for (const TSqlPiece& piece : pieces) {
    if (piece.Kind != nstLeftParen && piece.Kind != nstRightParen) continue;
    while (b < brackets.size() && brackets[b]->Start < piece.Start) ++b;
    const TUserSpan* user = b < brackets.size() && brackets[b]->Start == piece.Start ? brackets[b] : nullptr;
    if (piece.Kind == nstLeftParen) {
      open.push_back(user);
      continue;
    }
    if (open.empty()) {
      if (user) return user;
      continue;  // the template's own business
    }
    const TUserSpan* opener = open.back();
    open.pop_back();
    if (!opener != !user) return user ? user : opener;
  }
  for (const TUserSpan* opener : open)
    if (opener) return opener;
  return nullptr;
}

// The first user text that the SQL tokenizer does not read as literals only: a search word
// must be the whole inside of one string literal, a search bracket one bracket that pairs with
// another of the search, a value made of literal tokens only.
const TUserSpan* FirstUnsafeSpan(const String& sql, const std::vector<TUserSpan>& spans) {
  if (spans.empty()) return nullptr;
  for (const TUserSpan& span : spans)
    if (HasBadCodeUnit(span.Text)) return &span;
  const std::vector<TSqlPiece> pieces = SqlPieces(sql);
  size_t t = 0;
  for (const TUserSpan& span : spans) {
    if (span.Start == span.End) continue;
    while (t < pieces.size() && pieces[t].End <= span.Start) ++t;
    if (span.Kind == TSpanKind::Word) {
      if (t == pieces.size() || pieces[t].Kind != nstString || pieces[t].Start + 1 != span.Start ||
          pieces[t].End != span.End + 1 || !IsClosedString(pieces[t].Value))
        return &span;
      continue;
    }
    if (span.Kind == TSpanKind::Bracket) {
      if (t == pieces.size() || pieces[t].Start != span.Start || pieces[t].End != span.End ||
          (pieces[t].Kind != nstLeftParen && pieces[t].Kind != nstRightParen))
        return &span;
      continue;
    }
    for (size_t k = t; k < pieces.size() && pieces[k].Start < span.End; ++k)
      if (!KeepsLiteral(pieces, k, span)) return &span;
  }
  return BracketOutOfPlace(pieces, spans);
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
        case nstString:
          if ((state != wantItem && state != afterPrefix) || !IsClosedString(value)) return false;
          state = afterItem;
          break;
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
      X = AnUpperCase ? AnsiUpperCase(param->GetAsString()) : param->GetAsString();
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

namespace {
// A placeholder of the forms the conditions use, "{:NAME}" or "{NAME}", that starts at i: its
// length, 0 when none starts there.
size_t PlaceholderLength(const String& R, size_t i) {
  if (R[i] != u'{') return 0;
  size_t k = i + 1;
  if (k < R.size() && R[k] == u':') ++k;
  const size_t nameStart = k;
  auto nameChar = [](Char c) {
    return c == u'_' || (c >= u'0' && c <= u'9') || ((c | 0x20) >= u'a' && (c | 0x20) <= u'z') ||
           (c >= 0x80 && (c < 0xE000 || c > 0xF8FF));  // national letters, never a mark
  };
  while (k < R.size() && nameChar(R[k])) ++k;
  return k > nameStart && k < R.size() && R[k] == u'}' ? k + 1 - i : 0;
}

// Puts the search words and the values into R in one pass over the condition's own text: an
// inserted value is never scanned again, and only a placeholder of the template is replaced
// (a value with another name is never inserted). Blocks may repeat a word's mark, so the words
// count against the expansion's bound as their literals would have.
void InsertValues(const String& R, TPmParameters* V, TWordMarks& marks, bool blocks, String& AResult) {
  String out;
  std::vector<TUserSpan> spans;
  size_t expanded = R.size();
  for (size_t i = 0; i < R.size();) {
    if (marks.Sentinel && R[i] == marks.Sentinel) {
      if (i + 2 < R.size() && (R[i + 1] == u'(' || R[i + 1] == u')') && R[i + 2] == marks.Sentinel) {
        spans.push_back({out.size(), out.size() + 1, TSpanKind::Bracket, String(1, R[i + 1])});
        out += R[i + 1];
        i += 3;
        continue;
      }
      const size_t mark = i;
      const String& word = marks.Word(R, i);  // moves i past the mark
      spans.push_back({out.size(), 0, TSpanKind::Word, word});
      out += StringReplace(word, u"'", u"''", rfReplaceAll);
      spans.back().End = out.size();
      expanded += spans.back().End - spans.back().Start;
      expanded -= std::min(expanded, i - mark);
      if (blocks && expanded > static_cast<size_t>(TPmFinalSQL::MaxExpandedLength)) {
        AResult.clear();
        throw PmError(kErrorCode, STooLong, esInformational);
      }
      continue;
    }
    const size_t length = PlaceholderLength(R, i);
    TPmParameter* match = nullptr;
    if (length > 0) {
      const String placeholder = R.substr(i, length);
      for (Integer k = 0; k < V->Count() && !match; ++k)
        if (SameText(V->GetParam(k)->Name(), placeholder)) match = V->GetParam(k);
    }
    if (!match) {
      out += R[i++];
      continue;
    }
    String value = match->GetAsString();
    if (!TPmFinalSQL::IsLiteralValue(value)) {
      AResult.clear();
      Refuse(value);
    }
    spans.push_back({out.size(), out.size() + value.size(), TSpanKind::Value, value});
    out += value;
    i += length;
  }
  if (const TUserSpan* bad = FirstUnsafeSpan(out, spans)) {
    AResult.clear();
    Refuse(bad->Text);
  }
  AResult = std::move(out);
}
}  // namespace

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

  // Every member, lists too: a list has no text of its own and says so.
  auto forEachValue = [&](auto&& change) {
    for (Integer i = 0; i < V->Count(); ++i) V->GetParam(i)->SetAsString(change(V->GetParam(i)->GetAsString()));
  };
  if (L->GetConvertWildChars()) forEachValue([](const String& text) { return SearchMaskToLike(text); });

  // The search words stand in the text as marks of a character found nowhere else until the
  // values are in, so no macro or value name inside a word is ever expanded.
  TWordMarks marks;
  bool fullText = false;
  if (L->SupportFulltext() && bag && bag->ParamAsBoolean(u"{FULLTEXTON}", false)) {
    IPtr<IPmFullTextConditionFinalSQL> F = AsIntf<IPmFullTextConditionFinalSQL>(FinalSQLIOC()->New(u"FullTextConditionFinalSQL"));
    IPtr<IPmFullTextConditionOnWord> W = AsIntf<IPmFullTextConditionOnWord>(FinalSQLIOC()->New(u"FullTextConditionOnWord"));
    marks.Sentinel = FreeCharacter(AResult, V.get());
    IPtr<IPmFullTextConditionOnWord> marking(static_cast<IPmFullTextConditionOnWord*>(New<TMarkingOnWord>(W, marks)));
    F->SetOnWord(marking);
    W->SetTemplate(AResult);
    W->SetReplaceMark(kValueMark);
    const Char escape = L->GetFulltextEscapeChar();
    const Char phrase = L->GetFulltextPhraseChar();
    String parsed, error, prefix, section, suffix;
    TPmFullTextConditionFinalSQL::SplitTemplate(AResult, prefix, section, suffix);
    const bool ok = F->Process(AResult, V->ParamAsString(kValueMark, u""), escape ? String(1, escape) : String(),
                               phrase ? String(1, phrase) : String(), parsed, error, U);
    if (!ok) {
      AResult.clear();
      throw PmError(kErrorCode, SFullTextError, esInformational, {error});
    }
    AResult = marks.MarkUserBrackets(parsed, prefix.size(), suffix.size());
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
  const bool blocks = PosText(u"##CASE", R) > 0;
  R = ExpandCaseOrMacro(R, V.get(), U);

  InsertValues(R, V.get(), marks, blocks, AResult);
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
