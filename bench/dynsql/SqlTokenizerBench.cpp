// Tokenizing a 1 MB SQL script (selects with joins, comments, strings, parameters and
// template marks) end to end with the SQL tokenizer, beside two peers in the same run: the
// same 62 expressions joined into one anchored pcre16 alternation in rule order (one match
// per token; the alternative that matched is the rule that wins first), and a hand-written
// scanner that switches on the first character for the same token kinds.
// Target: at least 0.3x of the alternation's tokens per second; the hand-written figure is
// reported. A second case: an unterminated quote followed by 10k to 1M characters fails
// with ENotMatched in time linear in the length; a third, a line of marks and comments that
// never close, is tokenized in linear time too.
#include <benchmark/benchmark.h>
#include <pcre.h>

#include <vector>

#include "common/PeerRatio.h"
#include "dynsql/uSql.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Strings.h"

namespace {

void InitUnitsOnce() { InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits()}); }

const String& Script() {
  static const String text = [] {
    const String chunk = S(
        "/* Přehled dokladů\r\n   podle firem */\r\n"
        "SELECT {FIELDS} A.ID, A.Code, F.Name AS FirmName, 'it''s' || A.Note, A.Amount * 1.21\r\n"
        "FROM Documents A\r\n"
        "  LEFT JOIN Firms F ON F.ID = A.Firm_ID AND F.Hidden = 'N'\r\n"
        "  INNER JOIN \"Doc Kinds\" K ON K.ID = A.Kind_ID -- druh dokladu\r\n"
        "{JOIN} {WHERE} AND A.DocDate >= :DateFrom AND A.Period_ID = :\"Period ID\"\r\n"
        "  AND A.CreatedBy = {$USER} AND A.Code LIKE %MASK% #ORA AND ROWNUM < 100\r\n"
        "GROUP BY A.ID, A.Code HAVING COUNT(*) > 1\r\n"
        "ORDER BY A.Code, (CASE WHEN A.X IS NULL THEN 0 ELSE 1 END);\r\n\r\n");
    String t;
    while (t.size() < 1000000) t += chunk;
    return t;
  }();
  return text;
}

void ReportTokens(benchmark::State& state, Int64 tokens) {
  state.counters["tokens"] = static_cast<double>(tokens);
  state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SqlTokenizer(benchmark::State& state) {
  InitUnitsOnce();
  const String& text = Script();
  Int64 tokens = 0;
  for (auto _ : state) {
    IPtr<IPmSqlTokenizer> t = TPmSqlTokenizer::New(text);
    tokens = 0;
    for (; !t->Eof(); t->Next()) ++tokens;
  }
  ReportTokens(state, tokens);
}
BENCHMARK(BM_SqlTokenizer)->Unit(benchmark::kMillisecond);

// One anchored alternation of the 62 expressions, each in a group of its own.
struct TAlternation {
  pcre16* code = nullptr;
  pcre16_extra* extra = nullptr;
  std::vector<TPmSqlToken> kinds;
  TAlternation() {
    Integer count = 0;
    const TPmSqlTokenRule* rules = TPmSqlTokenizer::Rules(count);
    String pattern;
    for (Integer i = 0; i < count; ++i) {
      if (i) pattern += u"|";
      pattern += u"(" + String(rules[i].RegEx) + u")";
      kinds.push_back(rules[i].Token);
    }
    const char* error;
    int offset;
    code = pcre16_compile(reinterpret_cast<PCRE_SPTR16>(pattern.c_str()),
                          PCRE_CASELESS | PCRE_ANCHORED | PCRE_UCP | PCRE_NEWLINE_ANY, &error, &offset, nullptr);
    extra = pcre16_study(code, 0, &error);
  }
  ~TAlternation() {
    pcre16_free_study(extra);
    pcre16_free(code);
  }
};

void BM_SqlAlternation(benchmark::State& state) {
  InitUnitsOnce();
  const String& text = Script();
  Int64 tokens = 0;
  for (auto _ : state) {
    TAlternation re;
    std::vector<int> ov(3 * 64);
    tokens = 0;
    int pos = 0;
    Int64 kindSum = 0;
    while (pos < static_cast<int>(text.size())) {
      int rc = pcre16_exec(re.code, re.extra, reinterpret_cast<PCRE_SPTR16>(text.data()), static_cast<int>(text.size()),
                           pos, PCRE_NOTEMPTY, ov.data(), static_cast<int>(ov.size()));
      if (rc < 2) break;
      kindSum += re.kinds[static_cast<size_t>(rc - 2)];
      pos = ov[1];
      ++tokens;
    }
    benchmark::DoNotOptimize(kindSum);
  }
  ReportTokens(state, tokens);
}
BENCHMARK(BM_SqlAlternation)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_SqlTokenizer, BM_SqlAlternation);

// The hand-written scanner: the token kinds of the rules, chosen by the first character.
class THandScanner {
 public:
  explicit THandScanner(const String& s) : fS(s), fN(s.size()) {}
  // The kind of the token at the position, which moves behind it; false at the end or at a
  // character no token starts with.
  bool Next(TPmSqlToken& kind) {
    if (fPos >= fN) return false;
    const size_t start = fPos;
    const Char c = fS[fPos];
    switch (c) {
      case u'/':
        if (At(1) == u'*') {
          const size_t end = fS.find(u"*/", fPos + 2);
          if (end != String::npos) return Take(kind, nstComment, end + 2);
        }
        return Take(kind, nstSlash, fPos + 1);
      case u'-':
        if (At(1) == u'-') {
          const size_t end = fS.find(u'\n', fPos);
          return Take(kind, nstLineComment, end == String::npos ? fN : end + 1);
        }
        return Take(kind, nstMinus, fPos + 1);
      case u'(': return Take(kind, nstLeftParen, fPos + 1);
      case u')': return Take(kind, nstRightParen, fPos + 1);
      case u'.': return Take(kind, nstDot, fPos + 1);
      case u',': return Take(kind, nstComma, fPos + 1);
      case u';': return Take(kind, nstSemicolon, fPos + 1);
      case u'*': return Take(kind, nstAsterisk, fPos + 1);
      case u'+': return Take(kind, nstPlus, fPos + 1);
      case u'=': return Take(kind, nstEqual, fPos + 1);
      case u'>': return Take(kind, nstGreaterThan, fPos + 1);
      case u'[': return Take(kind, nstLeftSquareBracket, fPos + 1);
      case u']': return Take(kind, nstRightSquareBracket, fPos + 1);
      case u'}': return Take(kind, nstRightBrace, fPos + 1);
      case u'|':
        if (At(1) == u'|') return Take(kind, nstConcat, fPos + 2);
        return false;
      case u'!':
        if (At(1) == u'=') return Take(kind, nstNotEqual, fPos + 2);
        return false;
      case u'<': return Take(kind, At(1) == u'>' ? nstNotEqual : nstLessThan, fPos + (At(1) == u'>' ? 2 : 1));
      case u':':
        if (At(1) == u'"') {
          const size_t end = Quoted(fPos + 1, u'"');
          if (end) return Take(kind, nstParameter, end);
        } else if (IsNameStart(At(1))) {
          size_t e = fPos + 2;
          while (e < fN && (IsNameStart(fS[e]) || IsDigit(fS[e]) || fS[e] == u'$')) ++e;
          return Take(kind, nstParameter, e);
        }
        return Take(kind, nstColon, fPos + 1);
      case u'{': {
        const size_t close = CloseOnLine(fPos + 1, u'}');
        if (At(1) == u'$' && close && close > fPos + 2) return Take(kind, nstReplacement1, close + 1);
        if (close && (fPos == 0 || fS[fPos - 1] != u'@')) return Take(kind, nstReplacement2, close + 1);
        return Take(kind, nstLeftBrace, fPos + 1);
      }
      case u'%': {
        const size_t close = CloseOnLine(fPos + 1, u'%');
        if (close) return Take(kind, nstReplacement3, close + 1);
        return false;
      }
      case u'\'': {
        const size_t end = Quoted(fPos, u'\'');
        return end && Take(kind, nstString, end);
      }
      case u'"': {
        const size_t end = Quoted(fPos, u'"');
        return end && Take(kind, nstIdent, end);
      }
      default: break;
    }
    if (c == u'#') {
      for (const auto& [mark, k] : kSections)
        if (StartsHere(mark)) return Take(kind, k, fPos + mark.size());
    }
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
      size_t e = fPos;
      while (e < fN && (fS[e] == u' ' || fS[e] == u'\t' || fS[e] == u'\r' || fS[e] == u'\n')) ++e;
      return Take(kind, nstWhiteSpace, e);
    }
    if (IsDigit(c)) {
      size_t e = fPos;
      while (e < fN && IsDigit(fS[e])) ++e;
      if (e + 1 < fN && fS[e] == u'.' && IsDigit(fS[e + 1]))
        for (++e; e < fN && IsDigit(fS[e]);) ++e;
      return Take(kind, nstNumber, e);
    }
    if (IsNameStart(c) || c == u'@' || c == u'#') {
      size_t e = fPos + 1;
      while (e < fN && (IsNameStart(fS[e]) || IsDigit(fS[e]) || fS[e] == u'$' || fS[e] == u'@' || fS[e] == u'#')) ++e;
      const TPmSqlToken k = Keyword(start, e);
      return Take(kind, k, fEnd);
    }
    return false;
  }
  size_t Position() const { return fPos; }

 private:
  static bool IsNameStart(Char c) { return IsAsciiLetter(c) || c == u'_'; }
  Char At(size_t d) const { return fPos + d < fN ? fS[fPos + d] : Char(0); }
  bool Take(TPmSqlToken& kind, TPmSqlToken k, size_t end) {
    kind = k;
    fPos = end;
    return true;
  }
  bool StartsHere(const String& word) const {
    if (fPos + word.size() > fN) return false;
    for (size_t i = 0; i < word.size(); ++i)
      if (UpCase(fS[fPos + i]) != word[i]) return false;
    return true;
  }
  // Behind the closing quote (doubled quotes inside), 0 when none.
  size_t Quoted(size_t open, Char q) const {
    for (size_t i = open + 1; i < fN; ++i)
      if (fS[i] == q) {
        if (i + 1 < fN && fS[i + 1] == q) ++i;
        else return i + 1;
      }
    return 0;
  }
  size_t CloseOnLine(size_t from, Char close) const {
    for (size_t i = from + 1; i < fN && fS[i] != u'\n' && fS[i] != u'\r'; ++i)
      if (fS[i] == close) return i;
    return 0;
  }
  // The keyword kind of the word [start, end), or an identifier; fEnd behind it (two-word
  // keywords take the white space and the second word).
  TPmSqlToken Keyword(size_t start, size_t end) {
    fEnd = end;
    String w = UpperCase(fS.substr(start, end - start));
    if (w == u"END" && end < fN && fS[end] == u'$') return nstIdent;
    auto second = [&](const char16_t* next) {
      size_t e = end;
      while (e < fN && (fS[e] == u' ' || fS[e] == u'\r' || fS[e] == u'\n' || fS[e] == u'\t')) ++e;
      const String n(next);
      if (e == end || e + n.size() > fN || UpperCase(fS.substr(e, n.size())) != n) return false;
      if (e + n.size() < fN && (IsNameStart(fS[e + n.size()]) || IsDigit(fS[e + n.size()]))) return false;
      fEnd = e + n.size();
      return true;
    };
    if (w == u"ORDER" && second(u"BY")) return nstOrderBy;
    if (w == u"GROUP" && second(u"BY")) return nstGroupBy;
    if (w == u"UNION" && second(u"ALL")) return nstUnionAll;
    for (const auto& [word, k] : kKeywords)
      if (w == word) return k;
    return nstIdent;
  }

  inline static const std::pair<String, TPmSqlToken> kSections[] = {
      {u"#ALL", nstSectionALL}, {u"#IB", nstSectionIB}, {u"#ORA", nstSectionORA}, {u"#MS", nstSectionMS}};
  inline static const std::pair<String, TPmSqlToken> kKeywords[] = {
      {u"SELECT", nstSelect}, {u"INSERT", nstInsert}, {u"UPDATE", nstUpdate}, {u"DELETE", nstDelete},
      {u"FROM", nstFrom},     {u"WHERE", nstWhere},   {u"HAVING", nstHaving}, {u"UNION", nstUnion},
      {u"AS", nstAs},         {u"JOIN", nstJoin},     {u"LEFT", nstLeft},     {u"FULL", nstFull},
      {u"INNER", nstInner},   {u"OUTER", nstOuter},   {u"ON", nstOn},         {u"CASE", nstCase},
      {u"WHEN", nstWhen},     {u"THEN", nstThen},     {u"ELSE", nstElse},     {u"END", nstEnd},
      {u"NULL", nstNull},     {u"NOT", nstNot},       {u"AND", nstAnd},       {u"OR", nstOr},
      {u"SET", nstSet}};
  const String& fS;
  size_t fN;
  size_t fPos = 0;
  size_t fEnd = 0;
};

void BM_SqlHandScanner(benchmark::State& state) {
  InitUnitsOnce();
  const String& text = Script();
  Int64 tokens = 0;
  for (auto _ : state) {
    THandScanner s(text);
    TPmSqlToken kind;
    Int64 kindSum = 0;
    tokens = 0;
    while (s.Next(kind)) {
      kindSum += kind;
      ++tokens;
    }
    benchmark::DoNotOptimize(kindSum);
  }
  ReportTokens(state, tokens);
}
BENCHMARK(BM_SqlHandScanner)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_SqlTokenizer, BM_SqlHandScanner);

// An unterminated quote after a short statement, then n characters: ENotMatched.
void BM_SqlUnterminatedQuote(benchmark::State& state) {
  InitUnitsOnce();
  const String text = u"SELECT * FROM T WHERE A = 'x" + String(static_cast<size_t>(state.range(0)), u'a');
  for (auto _ : state) {
    try {
      IPtr<IPmSqlTokenizer> t = TPmSqlTokenizer::New(text);
      while (!t->Eof()) t->Next();
      state.SkipWithError("no error");
    } catch (const ENotMatched&) {
    }
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SqlUnterminatedQuote)->Arg(10000)->Arg(100000)->Arg(1000000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// A line of n openings of marks and block comments that never close: linear as well.
void BM_SqlOpenMarks(benchmark::State& state) {
  InitUnitsOnce();
  String text;
  while (text.size() < static_cast<size_t>(state.range(0))) text += u"{abcdefghijklmnopqrst /*abcdefghijklmnopqrst ";
  for (auto _ : state) {
    IPtr<IPmSqlTokenizer> t = TPmSqlTokenizer::New(text);
    while (!t->Eof()) t->Next();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SqlOpenMarks)->Arg(10000)->Arg(100000)->Arg(1000000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
