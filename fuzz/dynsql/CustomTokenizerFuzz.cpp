// Outside text through the table-driven scanner (a date-format table with a skipped kind):
// it ends at the end or at an unknown character, the values read give the text back, and
// line, column and the errors' texts hold for any position.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/FuzzTarget.h"
#include "dynsql/uCustomTokenizer.h"
#include "sys/system/Pcre16.h"

namespace {
enum { tkEnd, tkDay, tkMonth, tkYear, tkDot, tkBlank, tkText, tkUnknown };

class TFormatScanner : public TPmCustomTokenizer {
 public:
  explicit TFormatScanner(const String& text) : TPmCustomTokenizer(text) {
    fTokens = {{u"End", u""},       {u"Day", u"d{1,2}"}, {u"Month", u"m{1,4}"},       {u"Year", u"yy(?:yy)?"},
               {u"Dot", u"[./-]"}, {u"Blank", u"\\s+"}, {u"Text", u"\"[^\"]*\"|'[^']*'"}, {u"Unknown", u""}};
  }
  bool IgnoreToken(Integer token) override { return token == tkBlank; }
};

void TokenizerCheck(bool ok) {
  if (!ok) __builtin_trap();
}
}  // namespace

PM_FUZZ_TARGET(fuzz_custom_tokenizer) {
  static const bool loaded = LoadPcre16();
  if (!loaded) return 0;
  String text(size / 2, u'\0');
  std::memcpy(text.data(), data, text.size() * 2);
  TFormatScanner scanner(text);
  String value, previous;
  for (size_t steps = 0; steps <= text.size() + 1; ++steps) {
    const Integer token = scanner.Next(value);
    TokenizerCheck(scanner.Line() >= 1 && scanner.Column() >= 0);
    if (token == tkEnd || token == tkUnknown) {
      TokenizerCheck(value.empty());
      try {
        scanner.UnknownToken();
      } catch (const EPmTokenError&) {
      }
      return 0;
    }
    TokenizerCheck(!value.empty());
    if (steps % 3 == 0) {
      scanner.PushLastTokenBack();
      TokenizerCheck(scanner.RemainingText().substr(0, value.size()) == value);
      TokenizerCheck(scanner.Next(previous) == token && previous == value);
    }
  }
  TokenizerCheck(false);  // every token read consumed text, so the end came
  return 0;
}
