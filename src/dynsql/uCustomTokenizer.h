// A small table-driven scanner for hand-written parsers: one regular expression per token
// kind, the kind being the entry's index (entry 0 the end of the text, the last entry the
// unknown kind). It remembers the last token only and can push it back once.
#pragma once

#include <vector>

#include "runtime/uRegex.h"
#include "sys/system/Exceptions.h"

struct TPmTokenRec {
  String Name;
  // Empty for a kind that only the scan's fallback gives (the end, the unknown).
  String RegEx;
};

PM_DECLARE_EXCEPTION(EPmTokenError, Exception, u"")

class TPmCustomTokenizer : public TObject {
  PM_CLASS(TPmCustomTokenizer, TObject)
 public:
  explicit TPmCustomTokenizer(const String& text);
  ~TPmCustomTokenizer() override;

  // Kinds that Next skips; they must consume text (never the end or the unknown kind).
  virtual bool IgnoreToken(Integer token) { return false; }
  virtual TPmRegEx::TPmPerlRegExOption GetRegExOptions();

  // The next token's kind, its text in value (empty for the end and the unknown kind).
  Integer Next(String& value);
  // Next, raising the expected-token error when the kind read is not token.
  void CheckNext(Integer token, String& value);
  // The next Next gives the last token again; one token only.
  void PushLastTokenBack();
  [[noreturn]] void UnknownToken();
  [[noreturn]] void UnexpectedToken(Integer expectedToken);
  [[noreturn]] void UnexpectedToken();

  // Line and column of the scan position, from 1; only CR LF pairs break lines.
  Integer Line() const;
  Integer Column() const;
  // 1-based start of the last match.
  Integer ActualOffset() const;
  // From the scan position on, or from the pushed-back token.
  String RemainingText() const;

 protected:
  Integer FindToken();
  String TokenName(Integer token) const;

  TPmRegEx* fRegEx;
  String fText;
  Integer fBracketLevel = 0;
  Integer fLastToken = 0;
  String fLastValue;
  bool fReturnLastToken = false;
  // Whether the last FindToken matched (its text is the last value).
  bool fLastMatched = false;
  std::vector<TPmTokenRec> fTokens;
};

extern const char16_t* const SPmTokenExpected;    // "Byl očekáván symbol ..."
extern const char16_t* const SPmTokenUnknown;     // "Neznámý symbol ..."
extern const char16_t* const SPmTokenUnexpected;  // "Symbol ... nebyl očekáván ..."
