// The platform's regular expressions: a subject, a pattern, options, a start position,
// captures and a replacement language; ZOZRegEx for one-call matching and replacing.
//
// Replacement templates: "\1".."\99" and "$1".."$99" insert a group (the second digit
// is taken when the group exists), "${12}" and "${name}" / "\g<name>" a group by number
// or name, "$&" / "\&" the whole match, "$`" the text before it, "$'" the text after
// it, "$_" the subject, "$+" the last group, "$$" and "\$" a dollar, "\\" a backslash;
// "\U1", "\L1", "\F1", "\I1" insert group 1 upper-cased, lower-cased, with a capital
// first letter, or with capital initials.
#pragma once

#include <bitset>
#include <memory>
#include <vector>

#include "runtime/iRegex.h"
#include "sys/system/WideRegEx.h"

using TPmRegExFuncFindResult = std::vector<String>;

class TPmRegEx : public TObject {
  PM_CLASS(TPmRegEx, TObject)
 public:
  enum TPmPerlRegExOptions { preCaseLess, preMultiLine, preSingleLine, preExtended, preAnchored, preUnGreedy, preNoAutoCapture };
  // A set of TPmPerlRegExOptions: bit n for member n.
  using TPmPerlRegExOption = uint32_t;
  static constexpr TPmPerlRegExOption Opt(TPmPerlRegExOptions o) { return 1u << o; }

  TPmRegEx();
  ~TPmRegEx() override;

  const String& RegEx() const { return fRegEx; }
  void SetRegEx(const String& value);
  const String& Subject() const { return fSubject; }
  void SetSubject(const String& value);
  const String& Replacement() const { return fReplacement; }
  void SetReplacement(const String& value) { fReplacement = value; }
  TPmPerlRegExOption Options() const;
  void SetOptions(TPmPerlRegExOption value);
  Integer Start() const { return fStart; }
  void SetStart(Integer value) { fStart = value < 1 ? 1 : value; }

  // Compiles the pattern now; EPmRegex "Není zadaný regulární výraz" for a blank
  // pattern, EPCREError for one the library rejects.
  void Study();
  bool Match();
  bool MatchAgain();
  // MatchAgain over a text the caller keeps, alive and unchanged while the match is read,
  // instead of the subject: for scanners that try many expressions over one long text.
  // Replace works on the subject only.
  bool MatchAgainIn(const String& text);
  // True after a successful search (until the next compile, subject or failed search).
  bool FoundMatch() const;
  String MatchedExpression() const;
  Integer MatchedOffset() const;
  Integer MatchedLength() const;
  Integer SubExpressionCount() const;
  String SubExpressions(Integer index) const;
  Integer SubExpressionOffsets(Integer index) const;
  // Replaces the last match by the computed replacement and returns that text.
  String Replace();
  bool ReplaceAll();
  // Puts a backslash in front of the pattern's metacharacters.
  static String EscapeRegExChars(const String& s);
  // The code units below 128 that a match of the pattern under the options can begin with;
  // false when any may. A scanner skips the search where the text has another one there.
  static bool FirstCodeUnits(const String& pattern, TPmPerlRegExOption options, std::bitset<128>& units);

 protected:
  // The compile flags from the chosen ones: a descendant may change the fixed part.
  virtual uint32_t AdjustOptions(uint32_t flags);

 private:
  void Compile();
  bool Search(Integer from, Integer firstChar = 1, const String* text = nullptr);
  // ReplaceAll after its first match, without moving the rest of the subject for
  // every replacement.
  void ReplaceRest();
  // How many characters of replaced text a search must see before where it starts, or
  // -1 when it must see the whole subject.
  Integer SearchContext() const;
  String ComputeReplacement();
  TOwned<TWideRegEx> fRE;
  String fRegEx;
  String fSubject;
  uint32_t fOptions = 0;
  bool fCompiled = false;
  Integer fStart = 1;
  String fReplacement;
  bool fMatched = false;
};

class ZOZRegEx {
 public:
  ZOZRegEx() = delete;
  static bool Match(const String& subject, const String& regExpression);
  // Groups 1.. of the first match; empty when nothing matches.
  static TPmRegExFuncFindResult FindAll(const String& subject, const String& regEx);
  // Group 1 of the first match; empty without match or group.
  static String FindFirst(const String& subject, const String& regEx);
  // Replaces every match; the subject changes only when something matched.
  static bool Replace(String& subject, const String& from, const String& to, TPmRegEx::TPmPerlRegExOption options = 0);
};

// Unit initialisation: binds the 16-bit PCRE library.
void InitializeRegex();
void FinalizeRegex();
