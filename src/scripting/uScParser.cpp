/*
 * Cuts script text into words, numbers, quoted strings, single characters and line ends, one per
 * call, as the caller asks for them. SetText loads the text, and the readers then move the shared
 * FPosition forward, counted from 1, while FLastPosition marks where the latest token began. A
 * reader that finds nothing of its kind returns an empty string, or false, and leaves FPosition
 * before the unread text, though skipped blanks stay skipped. Comments, quotes, the hex prefix and
 * the identifier characters are settings, which Clear puts back to Pascal's.
 */
#include "scripting/uScParser.h"

#include <algorithm>

#include "sys/system/Strings.h"

PM_CLASS_IMPL(TscParser)

namespace {

bool IsDigitChar(Char c) { return c >= u'0' && c <= u'9'; }
bool IsHexChar(Char c) { return IsDigitChar(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); }
// Expects a character that passed IsHexChar. Lower case has the higher codes, so it is tested
// first: 'f' gives 102 - 97 + 10 = 15.
uint32_t HexValue(Char c) {
  return IsDigitChar(c) ? c - u'0' : (c >= u'a' ? c - u'a' + 10 : c - u'A' + 10);
}
bool IsPunctuation(Char c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}
bool IsLineBreak(Char c) { return c == 10 || c == 13; }
// Control characters but the tab end a quoted part (the end mark among them).
bool IsStringStop(Char c) { return c <= 8 || (c >= 10 && c <= 31); }

// A value such as "(*,*)" gives "(*" and "*)". With one part the closer is empty, and SkipSpaces
// then skips the opener alone.
void SplitComment(const String& value, String& opener, String& closer) {
  TStringList parts;
  parts.SetCommaText(value);
  opener = parts.Count() > 0 ? parts.Strings(0) : String();
  closer = parts.Count() > 1 ? parts.Strings(1) : String();
}

}  // namespace

TscParser::TscParser() : FKeywords(std::make_unique<TStringList>(dupIgnore, true, false)) { Clear(); }

TscParser::~TscParser() = default;

// Also empties the keyword list, so keywords have to be added after this call. The loaded text and
// the position stay.
void TscParser::Clear() {
  FKeywords->Clear();
  FIdentifierCharset.reset();
  for (Char c : String(u"_0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) FIdentifierCharset.set(c);
  FCommentLine1 = u"//";
  SetCommentBlock1(u"{,}");
  SetCommentBlock2(u"(*,*)");
  FHexSequence = u"$";
  FStringQuotes = u"'";
  FSpecStrChar = false;
  FSkiPChar.clear();
  FSkipEOL = true;
  FSkipSpace = true;
}

void TscParser::SetCommentBlock1(const String& v) {
  FCommentBlock1 = v;
  SplitComment(v, FCommentBlock11, FCommentBlock12);
}

void TscParser::SetCommentBlock2(const String& v) {
  FCommentBlock2 = v;
  SplitComment(v, FCommentBlock21, FCommentBlock22);
}

void TscParser::ConstructCharset(const String& s) {
  FIdentifierCharset.reset();
  for (Char c : s) FIdentifierCharset.set(c % 256);
}

// FSize leaves out the added end mark, so looking one character past the last reads 0 instead of
// leaving the buffer. FYList holds the position of the line feed before each line, with 0 for the
// first; it is filled only if FUseY is set by now.
void TscParser::SetText(const String& value) {
  FText = value;
  FText.push_back(Char(0));
  FSize = static_cast<Integer>(value.size());
  FPosition = FLastPosition = 1;
  FYList.assign(1, 0);
  if (FUseY)
    for (Integer i = 0; i < FSize; ++i)
      if (value[static_cast<size_t>(i)] == u'\n') FYList.push_back(i + 1);
}

// An empty s matches nowhere, so an unset comment mark or hex prefix is simply off.
bool TscParser::StartsAt(const String& s, Integer pos) const {
  if (s.empty() || pos < 1 || static_cast<size_t>(pos - 1) + s.size() > static_cast<size_t>(FSize)) return false;
  return FText.compare(static_cast<size_t>(pos - 1), s.size(), s) == 0;
}

// Codes from 127 up count as letters and are sorted out first, which keeps the charset lookup to
// small indexes.
bool TscParser::IsIdentStart(Char c) const { return c >= 127 || (FIdentifierCharset.test(c) && !IsDigitChar(c)); }
bool TscParser::IsIdentPart(Char c) const { return c >= 127 || FIdentifierCharset.test(c); }

// The text from a start position up to FPosition, without the end mark.
String TscParser::Token(Integer from) const {
  if (from < 1 || from >= FPosition) return String();
  return FText.substr(static_cast<size_t>(from - 1), static_cast<size_t>(std::min(FPosition, FSize + 1) - from));
}

bool TscParser::IsKeyWord(const String& s) const {
  if (FCaseSensitive) {
    for (Integer i = 0; i < FKeywords->Count(); ++i)
      if (FKeywords->Strings(i) == s) return true;
    return false;
  }
  Integer index;
  return FKeywords->Find(s, index);
}

// Each skipped piece restarts the loop, so blanks, comments and continuation characters may follow
// one another in any order. It stops at the first character that is none of these.
void TscParser::SkipSpaces() {
  Integer pos = std::max(FPosition, 1);
  bool eatBreaks = false;  // after a continuation character: its line break goes too
  for (;;) {
    while (pos <= FSize && IsWhite(Ch(pos))) ++pos;
    if (pos <= FSize && !FSkiPChar.empty() && Ch(pos) == FSkiPChar[0]) {
      ++pos;
      eatBreaks = true;
      continue;
    }
    // A comment is looked for only while at least two characters are left.
    if (pos < FSize) {
      const String* line = StartsAt(FCommentLine1, pos) ? &FCommentLine1 : StartsAt(FCommentLine2, pos) ? &FCommentLine2 : nullptr;
      if (line) {
        // Without SkipEOL a comment after code leaves its carriage return for GetEOL.
        bool toCR = !FSkipEOL && pos != 1 && Ch(pos - 1) != u'\n';
        // Past the opener first, so that an opener of line-break characters cannot stall.
        pos += static_cast<Integer>(line->size());
        while (pos <= FSize && Ch(pos) != u'\n' && !(toCR && Ch(pos) == u'\r')) ++pos;
        continue;
      }
      const String* opener = nullptr;
      const String* closer = nullptr;
      if (!FCommentBlock1.empty() && StartsAt(FCommentBlock11, pos)) {
        opener = &FCommentBlock11;
        closer = &FCommentBlock12;
      } else if (!FCommentBlock2.empty() && StartsAt(FCommentBlock21, pos)) {
        opener = &FCommentBlock21;
        closer = &FCommentBlock22;
      }
      if (opener) {
        // A block comment without its closer runs to the end of the text. In "{a}b" the position
        // goes from 1 to 2, stops at the closer at 3 and ends at 4, on the b.
        pos += static_cast<Integer>(opener->size());
        while (pos <= FSize && !closer->empty() && !StartsAt(*closer, pos)) ++pos;
        if (pos <= FSize) pos += static_cast<Integer>(closer->size());
        continue;
      }
    }
    // Blanks and comments may stand between the continuation character and its line break. The
    // whole run of breaks goes, and the next pass skips the following line's indent.
    if (eatBreaks) {
      eatBreaks = false;
      if (pos <= FSize && IsLineBreak(Ch(pos))) {
        while (pos <= FSize && IsLineBreak(Ch(pos))) ++pos;
        continue;
      }
    }
    break;
  }
  FPosition = FLastPosition = pos;
}

// Skips blanks even when FSkipSpace is off. A run of breaks counts as one line end, so empty lines
// are not reported separately.
bool TscParser::GetEOL() {
  SkipSpaces();
  if (FPosition > FSize || !IsLineBreak(Ch(FPosition))) return false;
  while (FPosition <= FSize && IsLineBreak(Ch(FPosition))) ++FPosition;
  return true;
}

String TscParser::GetWord() {
  if (FSkipSpace) SkipSpaces();
  Integer start = FPosition;
  if (start < 1 || start > FSize || !IsIdentStart(Ch(start))) return String();
  // The token starts here also when nothing was skipped before it.
  FLastPosition = start;
  while (FPosition <= FSize && IsIdentPart(Ch(FPosition))) ++FPosition;
  return Token(start);
}

// A keyword gives an empty string too, but FPosition is already behind it; FLastPosition still
// marks its start.
String TscParser::GetIdent() {
  String w = GetWord();
  return IsKeyWord(w) ? String() : w;
}

// Skips no blanks first, unlike the word, number and string readers.
String TscParser::GetChar() {
  if (FPosition < 1 || FPosition > FSize || !IsPunctuation(Ch(FPosition))) return String();
  return String(1, Ch(FPosition++));
}

// Moves pos only on success, so a hex prefix without digits consumes nothing. "$1F" gives 1, then
// 1 * 16 + 15 = 31; larger values wrap at 32 bits.
bool TscParser::ReadInteger(Integer& pos, uint32_t* value) const {
  uint32_t v = 0;
  Integer p = pos;
  bool hex = FHexSequence != u"" && StartsAt(FHexSequence, p);
  if (hex) p += static_cast<Integer>(FHexSequence.size());
  Integer digits = p;
  while (p <= FSize && (hex ? IsHexChar(Ch(p)) : IsDigitChar(Ch(p)))) {
    v = v * (hex ? 16 : 10) + (hex ? HexValue(Ch(p)) : static_cast<uint32_t>(Ch(p) - u'0'));
    ++p;
  }
  if (p == digits) return false;
  pos = p;
  if (value) *value = v;
  return true;
}

// Joins adjacent quoted parts and # character codes into one value, so 'a'#66'c' gives 'aBc'.
// FPosition moves only after a complete part: an unclosed quote ends the string before that part
// and keeps what came earlier.
String TscParser::GetString() {
  if (FSkipSpace) SkipSpaces();
  if (FPosition < 1) return String();
  const Integer start = FPosition;
  const bool hasQuote = !FStringQuotes.empty();
  const Char q = hasQuote ? FStringQuotes[0] : Char(0);
  String value;
  bool any = false;
  for (;;) {
    Integer p = FPosition;
    if (p > FSize) break;
    if (hasQuote && Ch(p) == q) {
      String part;
      bool closed = false;
      ++p;
      while (p <= FSize && !IsStringStop(Ch(p))) {
        Char c = Ch(p);
        if (FSpecStrChar && c == u'\\') {
          Char e = Ch(p + 1);
          if (p + 1 > FSize || IsStringStop(e)) break;
          p += 2;
          Char lower = e >= u'A' && e <= u'Z' ? static_cast<Char>(e + 32) : e;
          if (lower == u'n') {
            part += u'\n';
          } else if (lower == u'r') {
            part += u'\r';
          } else if (lower == u'x') {
            // Takes as many hex digits as follow, so \x41 is one character and a further hex digit
            // would change its code.
            uint32_t code = 0;
            bool digits = false;
            while (p <= FSize && IsHexChar(Ch(p))) {
              code = code * 16 + HexValue(Ch(p++));
              digits = true;
            }
            if (digits) part += static_cast<Char>(code);
          } else {
            // Other escaped characters stand for themselves, which is how a quote is written in
            // this mode.
            part += e;
          }
          continue;
        }
        if (c == q) {
          // Without escapes a doubled quote means one quote: 'it''s' holds it's.
          if (!FSpecStrChar && p + 1 <= FSize && Ch(p + 1) == q) {
            part += q;
            p += 2;
            continue;
          }
          ++p;
          closed = true;
          break;
        }
        part += c;
        ++p;
      }
      if (!closed) break;
      value += part;
      FPosition = p;
      any = true;
      continue;
    }
    if (Ch(p) == u'#') {
      ++p;
      uint32_t code;
      if (!ReadInteger(p, &code)) break;
      value += static_cast<Char>(code);
      FPosition = p;
      any = true;
      continue;
    }
    break;
  }
  // Tells an empty literal, returned as two quotes, from no string at all. The result has single
  // quotes around it whatever quote character is set, and quotes inside are not doubled.
  if (!any) return String();
  FLastPosition = start;
  return u"'" + value + u"'";
}

String TscParser::GetNumber() {
  if (FSkipSpace) SkipSpaces();
  Integer start = FPosition, p = FPosition;
  if (start < 1 || !ReadInteger(p, nullptr)) return String();
  Integer q = p;
  // A point without a digit after it is not part of the number, so "1..5" yields "1" and leaves
  // the range dots.
  bool fractionFails = Ch(q) == u'.' && !IsDigitChar(Ch(q + 1));
  if (!fractionFails) {
    if (q <= FSize && Ch(q) == u'.') {
      ++q;
      while (q <= FSize && IsDigitChar(Ch(q))) ++q;
    }
    if (q <= FSize && (Ch(q) == u'E' || Ch(q) == u'e')) {
      Integer e = q + 1;
      if (Ch(e) == u'+' || Ch(e) == u'-') ++e;
      // The exponent is taken only if a digit follows: "2e" yields "2" and leaves the e.
      if (e <= FSize && IsDigitChar(Ch(e))) {
        while (e <= FSize && IsDigitChar(Ch(e))) ++e;
        q = e;
      }
    }
    p = q;
  }
  FPosition = p;
  FLastPosition = start;
  String r = Token(start);
  // Callers get hex numbers with "$" whatever prefix the script uses: with "0x" set, "0x1F"
  // becomes "$1F".
  if (FHexSequence != u"$" && !FHexSequence.empty()) r = StringReplace(r, FHexSequence, u"$", rfReplaceAll);
  return r;
}

String TscParser::GetFRString() {
  Integer start = std::max(FPosition, 1), p = start;
  if (start > FSize) return String();
  // Starts at 1 because the opening bracket is already behind FPosition. For "a[b]>c" the depth
  // goes 1, 2, 1, 0, giving "a[b]" and leaving FPosition on the ">". Brackets within quotes do not
  // count, and without a closer the rest of the text is returned.
  Integer depth = 1;
  bool inSingle = false, inDouble = false;
  for (; p <= FSize; ++p) {
    Char c = Ch(p);
    if (c == u'"' && !inSingle) {
      inDouble = !inDouble;
    } else if (c == u'\'' && !inDouble) {
      inSingle = !inSingle;
    } else if (!inSingle && !inDouble) {
      if (c == u'<' || c == u'[') {
        ++depth;
      } else if ((c == u'>' || c == u']') && --depth == 0) {
        break;
      }
    }
  }
  FPosition = p;
  return FText.substr(static_cast<size_t>(start - 1), static_cast<size_t>(p - start));
}

String TscParser::GetXYPosition() const {
  auto it = std::lower_bound(FYList.begin(), FYList.end(), FPosition);
  Integer line = static_cast<Integer>(it - FYList.begin());
  if (line < 1) line = 1;
  Integer column = std::max<Integer>(1, FPosition - FYList[static_cast<size_t>(line - 1)]);
  return IntToStr(line) + u":" + IntToStr(column);
}

Integer TscParser::GetPlainPosition(TPoint p) const {
  if (p.Y < 1 || static_cast<size_t>(p.Y) > FYList.size()) return -1;
  return FYList[static_cast<size_t>(p.Y - 1)] + p.X;
}
