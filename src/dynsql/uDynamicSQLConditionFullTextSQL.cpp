/*
 * Turns a user's full-text search expression into SQL. Process splits the template, sets its
 * section on the shared fOnWord, cuts the input into items with the word parser and feeds them to
 * a new TFulltextAutomat. For each item Step picks a move of the current state, SetState rewrites
 * the operator text and counts brackets, and Complete writes the word's condition. Result must
 * wait for the last item, since it judges completeness by the final state. Syntax errors travel as
 * exceptions up to Process, which turns them into False and a message.
 */
#include "dynsql/uDynamicSQLConditionFullTextSQL.h"

#include <memory>
#include <span>

#include "dynsql/uWordParser.h"
#include "runtime/iDBTypes.h"
#include "runtime/uError.h"
#include "sys/system/LocaleText.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TFulltextAutomat)
PM_CLASS_IMPL(TPmFullTextConditionOnWord)
PM_CLASS_IMPL(TPmFullTextConditionFinalSQL)

namespace {
constexpr Byte kFullTextLiteral = 11;  // the national prefix's code for text literals

const char16_t* const SWordMustFollow = u"Chyba ve výrazu, za %s musí následovat slovo bez mezer.";
const char16_t* const SCannotFollow = u"Chyba ve výrazu, %s nemůže následovat za %s.";
const char16_t* const SIncomplete = u"Výraz je neúplný nebo nesouhlasí počet závorek";

enum TTokenClass : uint8_t { tcNot, tcModifier, tcOpen, tcClose, tcBinary, tcBlank, tcOther };

bool IsClass(TTokenClass cls, const String& token, const String& text) {
  switch (cls) {
    case tcNot: return token == u"NOT";
    // A sign counts as a modifier only with a word in the same item, so asUnModif lasts no longer
    // than one Step and needs no row in Moves.
    case tcModifier: return (token == u"+" || token == u"-") && !text.empty();
    case tcOpen: return token == u"(";
    case tcClose: return token == u")";
    case tcBinary: return token == u"AND" || token == u"OR";
    case tcBlank: return token.empty() || token == u" ";
    default: return false;
  }
}

struct TMove {
  TTokenClass Class;
  TfaState Next;
};

// The tests of each state in their order; a token that passes none is an error.
std::span<const TMove> Moves(TfaState state) {
  static const TMove begin[] = {{tcNot, asUnOper}, {tcModifier, asUnModif}, {tcOpen, asBlockIn}, {tcBlank, asBegin}};
  static const TMove word[] = {{tcBinary, asBinOper}, {tcClose, asBlockOut}, {tcBlank, asEmpty}};
  static const TMove blockIn[] = {
      {tcNot, asUnOper}, {tcModifier, asUnModif}, {tcOpen, asBlockIn}, {tcBlank, asEmptyWaitingExpress}};
  static const TMove blockOut[] = {{tcClose, asBlockOut}, {tcBinary, asBinOper}, {tcBlank, asEmpty}};
  static const TMove unOper[] = {{tcOpen, asBlockIn}, {tcBlank, asEmptyWaitingExpress}};
  static const TMove empty[] = {{tcBinary, asBinOper}, {tcNot, asUnOper},    {tcModifier, asUnModif},
                                {tcOpen, asBlockIn},   {tcClose, asBlockOut}, {tcBlank, asEmpty}};
  switch (state) {
    case asBegin: return begin;
    case asWord: return word;
    case asBlockIn:
    case asBinOper:
    case asEmptyWaitingExpress: return blockIn;
    case asBlockOut: return blockOut;
    case asUnOper: return unOper;
    case asEmpty: return empty;
    default: return {};
  }
}
}  // namespace

// Rewrites fToken by the state being left, so this happens before fState changes. National prefix
// aside, with C=? as section the items "red", " ", "-blue" give C='red' AND NOT C='blue': the
// blank leads to asEmpty, and the minus there becomes "AND NOT ".
void TFulltextAutomat::SetState(TfaState AValue) {
  const bool minus = fToken == u"-";
  if (AValue == asUnModif) {
    if (fState == asBegin || fState == asEmptyWaitingExpress)
      fToken = minus ? u"NOT " : u"";
    else if (fState == asBlockIn || fState == asBinOper)
      fToken = minus ? u" NOT " : u"";
    else if (fState == asEmpty)
      fToken = minus ? u"AND NOT " : u"AND ";
  } else if (fState == asEmpty) {
    if (AValue == asUnOper || AValue == asBlockIn)
      fToken = u"AND " + fToken;
    else if (AValue == asWord)
      fToken = u"AND ";
  }
  // A ")" that would close more than the search opened would close the condition's own
  // brackets and let the user's operators out of it.
  if (AValue == asBlockOut && fBlockLevel <= 0) throw PmError(2917, SIncomplete, esInformational);
  if (AValue == asBlockIn) ++fBlockLevel;
  // The check above has run, so the level cannot fall below zero.
  if (AValue == asBlockOut) --fBlockLevel;
  fState = AValue;
}

// An operator the user separated from the next word by other white space than a blank must not
// fuse with the word's condition into one identifier ("OR" + "C=..." is "ORC=...").
void TFulltextAutomat::Append(const String& APiece) {
  auto identChar = [](Char c) { return c == u'_' || c >= 0x80 || (c >= u'0' && c <= u'9') || ((c | 0x20) >= u'a' && (c | 0x20) <= u'z'); };
  if (!APiece.empty() && !fResult.empty() && identChar(fResult.back()) && identChar(APiece.front())) fResult += u' ';
  fResult += APiece;
}

void TFulltextAutomat::Step(const String& AToken, const String& ATokenText) {
  fToken = AToken == u"&&" ? String(u"AND") : AToken == u"||" || AToken == u"|" ? String(u"OR") : AToken;
  fTokenText = ATokenText;

  bool ok = false;
  for (const TMove& move : Moves(fState))
    if (IsClass(move.Class, fToken, fTokenText)) {
      SetState(move.Next);
      ok = true;
      break;
    }
  // A word in the same item makes a second transition in this step. After ")" it is refused,
  // because no operator stands between them.
  if (ok && !fTokenText.empty()) {
    if (fState == asWord || fState == asBlockOut || fState == asEnd)
      ok = false;
    else
      SetState(asWord);
  }
  if (!ok) {
    if (AToken == u"+" || AToken == u"-") throw PmError(2918, SWordMustFollow, esInformational, {AToken});
    // fOriginal still lacks the refused item, so the message names that item and then what came
    // before it.
    throw PmError(2918, SCannotFollow, esInformational, {AToken + ATokenText, fOriginal});
  }

  Append(fToken);
  // Only a step that ends in asWord has text here; for the other states fTokenText is empty.
  Append(fState == asWord ? fOnWord->Complete(fTokenText) : fTokenText);
  fOriginal += AToken + ATokenText;
}

String TFulltextAutomat::Result() const {
  // A trailing blank (asEmpty) is accepted, while a trailing operator, or blanks alone, which stay
  // in asBegin, count as incomplete.
  const bool complete =
      fBlockLevel == 0 && (fState == asEnd || fState == asWord || fState == asBlockOut || fState == asEmpty);
  if (!complete) throw PmError(2917, SIncomplete, esInformational);
  return u" ( " + fResult + u" ) ";
}

String TPmFullTextConditionOnWord::Complete(const String& AWord) {
  // Without a mark there is no place for the word, so the section goes out unchanged.
  if (fReplaceMark.empty()) return fTemplate;
  return StringReplace(fTemplate, fReplaceMark, iDBTypes::NationalStringPrefix(kFullTextLiteral) + QuotedStr(AWord),
                       rfReplaceAll);
}

void TPmFullTextConditionFinalSQL::SplitTemplate(const String& ATemplate, String& APrefix, String& ASection,
                                                 String& ASuffix) {
  APrefix.clear();
  ASuffix.clear();
  ASection = ATemplate;
  const String marker = SectionMarker;
  const Integer markerLength = Length(marker);
  if (const Integer p1 = Pos(marker, ATemplate); p1 > 0) {
    if (const Integer p2 = PosEx(marker, ATemplate, p1 + markerLength); p2 > 0) {
      APrefix = Copy(ATemplate, 1, p1 - 1);
      ASuffix = Copy(ATemplate, p2 + markerLength);
      ASection = Copy(ATemplate, p1 + markerLength, p2 - p1 - markerLength);
    }
  }
}

bool TPmFullTextConditionFinalSQL::Process(const String& ATemplate, const String& AFullTextCond,
                                           const String& AEscape, const String& APhrase, String& AParsed,
                                           String& AError, bool ADoUpper) {
  AParsed.clear();
  AError.clear();

  String prefix, section, suffix;
  SplitTemplate(ATemplate, prefix, section, suffix);
  // fOnWord must be assigned before Process is called; its template is overwritten by each call.
  fOnWord->SetTemplate(section);
  auto automat = std::make_unique<TFulltextAutomat>();
  automat->SetOnWord(fOnWord);

  auto parser = std::make_unique<TPmWordParser>();
  parser->ClearDelimWords();
  // Each delimiter must be known to IsClass or mapped in Step, else its item matches no move and
  // the search ends in error 2918.
  for (const char16_t* word : {u"AND", u"OR", u"NOT"}) parser->AddDelimWord(word, true);
  for (const char16_t* word : {u"(", u")"}) parser->AddDelimWord(word, false);
  for (const char16_t* word : {u"&&", u"||", u"|", u"-", u"+"}) parser->AddDelimWord(word, true);
  parser->AddDelimWord(u" ", false);
  if (!AEscape.empty()) parser->SetEscapeChar(AEscape[0]);
  if (!APhrase.empty()) parser->SetPhraseChar(APhrase[0]);

  String text = AFullTextCond;
  // Only one outer pair of quotes is removed; the length test keeps a lone quote from counting as
  // both ends.
  if (Length(text) >= 2 && text.front() == u'\'' && text.back() == u'\'') text = Copy(text, 2, Length(text) - 2);
  // An empty search is no error: the caller gets True with an empty AParsed.
  if (text.empty()) return true;

  try {
    parser->Parse(text);
    for (; !parser->Eof(); parser->Next()) {
      // Only the words are raised; the operators stay as the parser gave them.
      const String tokenText = ADoUpper ? AnsiUpperCase(parser->TokenText()) : parser->TokenText();
      automat->Step(parser->Token(), tokenText);
    }
    AParsed = prefix + automat->Result() + suffix;
    return true;
  } catch (const Exception& e) {
    AParsed.clear();
    AError = e.Message();
    return false;
  }
}
