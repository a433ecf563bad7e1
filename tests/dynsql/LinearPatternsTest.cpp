// The block-comment, string and quoted-name rules of the SQL tokenizer are written for a
// matcher of fixed depth and linear time. Against the plain forms they stand for, on every
// short text over the characters that matter: the same match at every position, so the
// same tokens or the same failure.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "common/TestSupport.h"
#include "dynsql/uSql.h"

namespace {

// The plain forms (they nest repetitions, which backtrack exponentially on an open quote
// and recurse once a character).
const std::map<TPmSqlToken, String> kPlain = {
    {nstComment, u"/\\*(?:.|\\n|\\r)*?\\*/"},
    {nstParameter, u"\\:(?:\"(?:[^\"]*(?:\"\")?[^\"]*)*\"|[_a-z][_a-z0-9$]*)"},
    {nstString, u"'(?:[^']*(?:'')?[^']*)*'"},
    {nstIdent, u"(?:\"(?:[^\"]*(?:\"\")?[^\"]*)*\"|[_a-z@#][_a-z0-9$@#]*)"},
};

String Written(TPmSqlToken token) {
  Integer count = 0;
  const TPmSqlTokenRule* rules = TPmSqlTokenizer::Rules(count);
  for (Integer i = 0; i < count; ++i)
    if (rules[i].Token == token) return rules[i].RegEx;
  return String();
}

// Calls check with every text of 1 to maxLength characters over the alphabet.
void ForEachText(const String& alphabet, int maxLength, const std::function<void(const String&)>& check) {
  String text;
  std::function<void()> grow = [&] {
    if (!text.empty()) check(text);
    if (Length(text) == maxLength) return;
    for (Char c : alphabet) {
      text.push_back(c);
      grow();
      text.pop_back();
    }
  };
  grow();
}

TEST(SqlTokenizerLinearPatterns, SameMatchAtEveryPosition) {
  struct {
    TPmSqlToken token;
    String prefix;
    String alphabet;
    int maxLength;
  } cases[] = {
      {nstString, u"", u"'\"a \r", 8},
      {nstIdent, u"", u"'\"a \r", 8},
      {nstParameter, u":", u"'\"a \r", 7},
      {nstComment, u"/*", u"/*a\n\r\v\x2028", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.token));
    auto rule = [&](const String& pattern) {
      auto re = NewOwned<TPmRegEx>();
      re->SetOptions(TPmRegEx::Opt(TPmRegEx::preCaseLess) | TPmRegEx::Opt(TPmRegEx::preAnchored));
      re->SetRegEx(pattern);
      return re;
    };
    auto plain = rule(kPlain.at(c.token));
    auto written = rule(Written(c.token));
    int compared = 0;
    ForEachText(c.alphabet, c.maxLength, [&](const String& tail) {
      const String text = c.prefix + tail;
      plain->SetSubject(text);
      written->SetSubject(text);
      for (Integer pos = 1; pos <= Length(text); ++pos) {
        plain->SetStart(pos);
        written->SetStart(pos);
        const bool a = plain->MatchAgain(), b = written->MatchAgain();
        if (a != b || (a && plain->Start() != written->Start())) {
          ADD_FAILURE() << "text \"" << U8(text) << "\" at " << pos;
          return;
        }
        ++compared;
      }
    });
    EXPECT_GT(compared, 1000);
  }
}

// The tokenizer with the plain forms in place of the written ones.
class TPlainSqlTokenizer : public TPmTokenizer<TPmSqlToken> {
  PM_CLASS_INLINE(TPlainSqlTokenizer, u"TPlainSqlTokenizer", TPmTokenizer<TPmSqlToken>)
 public:
  using TPmTokenizer::TPmTokenizer;

 protected:
  void DefineRules(const String& data) override {
    Integer count = 0;
    const TPmSqlTokenRule* rules = TPmSqlTokenizer::Rules(count);
    for (Integer i = 0; i < count; ++i) {
      auto plain = kPlain.find(rules[i].Token);
      AddRule(::New<TPmRegExTokenizerRule<TPmSqlToken>>(data, rules[i].Token,
                                                        plain == kPlain.end() ? String(rules[i].RegEx) : plain->second));
    }
  }
};

// The tokens of a text as one line, or the failure.
using TMake = std::function<IPtr<IPmTokenizer<TPmSqlToken>>(const String&)>;
String Walk(const TMake& make, const String& text) {
  String r;
  try {
    IPtr<IPmTokenizer<TPmSqlToken>> t = make(text);
    for (; !t->Eof(); t->Next()) r += IntToStr(t->GetCurrent()->GetToken()) + u"[" + t->GetCurrent()->GetValue() + u"]";
  } catch (const ENotMatched& e) {
    r += u" failed: " + e.Message();
  }
  return r;
}

TEST(SqlTokenizerLinearPatterns, SameTokensOrSameFailure) {
  TMake written = [](const String& s) { return IPtr<IPmTokenizer<TPmSqlToken>>(TPmSqlTokenizer::New(s)); };
  TMake plain = [](const String& s) { return IPtr<IPmTokenizer<TPmSqlToken>>(::New<TPlainSqlTokenizer>(s)); };
  int failures = 0;
  auto compare = [&](const String& text) {
    String a = Walk(plain, text), b = Walk(written, text);
    if (a != b && ++failures < 5) ADD_FAILURE() << U8(text) << ": " << U8(a) << " / " << U8(b);
  };
  ForEachText(u"'\"a \r", 4, compare);
  // The marks and comments, whose rules skip the search when no closer lies ahead.
  ForEachText(u"{}$@/*\n\v%a", 3, compare);
  for (const char* text : {"{{{x}", "{$}{$x}}", "/*/**/", "/* \v */ */", "{\n}{x}", "@{x}{y}", "x{a\r\n}", "{a\u2028}"})
    compare(S(text));
}

}  // namespace
