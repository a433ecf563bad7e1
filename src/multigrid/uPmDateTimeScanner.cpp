/*
 * Reads a date, a time or both from text by walking a format string token by token. The tokenizer
 * splits the format into runs of letters; Scan takes each token in turn and moves a 1-based
 * position through the text, past a number or a month name. In exact mode the text is read in step
 * with the format, in order mode only the sequence of the fields counts. The static converters
 * wrap a single scan and return the null date on failure.
 */
#include "multigrid/uPmDateTimeScanner.h"

#include "dynsql/uRegExTokenizerRule.h"
#include "runtime/iZOZDateTime.h"
#include "runtime/uCoreFunc.h"
#include "sys/system/DateUtils.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TPmDTFormatTokenizer)
PM_CLASS_IMPL(TPmDateTimeScanner)

namespace {

// Next casts the tokenizer's result to TPmDTFormatToken, so this order must match the enum, Eof
// first and Unimportant last.
const TPmTokenRec kDTFormatTokens[] = {
    {u"Eof", u"$"},      {u"Day", u"d+"},    {u"Month", u"m+"},   {u"Year", u"y+"},
    {u"Hour", u"h+"},    {u"Minute", u"n+"}, {u"Seconds", u"s+"}, {u"Unimportant", u"."},
};

bool IsDigitChar(Char c) { return c >= u'0' && c <= u'9'; }

// The encoders take 16-bit parts: a larger number must fail, not wrap round.
bool FitsWord(Integer v) { return v >= 0 && v <= 0xFFFF; }

}  // namespace

TPmDTFormatTokenizer::TPmDTFormatTokenizer(const String& AFormat) : TPmCustomTokenizer(AFormat) {
  // "." must also take a line break, or the walk would stop short of the format's end.
  fRegEx->SetOptions(kTokenizerRegExOptions | TPmRegEx::Opt(TPmRegEx::preSingleLine));
  fTokens.assign(std::begin(kDTFormatTokens), std::end(kDTFormatTokens));
}

TPmDTFormatToken TPmDTFormatTokenizer::Next(String& AValue) {
  const Integer token = TPmCustomTokenizer::Next(AValue);
  PM_ASSERT(token >= dttEof && token <= dttUnImportant);
  // Nothing matched (a text the expressions cannot read): the format ends here.
  if (token != dttEof && !fLastMatched) return dttEof;
  return static_cast<TPmDTFormatToken>(token);
}

TPmDateTimeScanner::TPmDateTimeScanner(const String& AFormat, TPmDateTimeScannerOption AOption)
    : fDTTok(New<TPmDTFormatTokenizer>(AFormat)), fFormat(AFormat), fOption(AOption), fFS(ZOZFormatSettings::New()) {}

TPmDateTimeScanner::~TPmDateTimeScanner() { FreeObj(fDTTok); }

Integer TPmDateTimeScanner::ReadNumber(const String& AText, Integer& P) {
  const Integer len = Length(AText);
  if (fOption == dtsoOrder) {
    while (P <= len && !IsDigitChar(AText[P - 1])) ++P;
    if (P > len) return -1;
  }
  const Integer start = P;
  while (P <= len && IsDigitChar(AText[P - 1])) ++P;
  // No digit at P, or a number too large for Integer, gives -1. The run of digits is not cut to
  // the token's length: yyyymmdd on 20240131 reads all eight digits as the year.
  return StrToIntDef(Copy(AText, start, P - start), -1);
}

bool TPmDateTimeScanner::MatchAt(const String& AName, const String& AText, Integer& P) {
  if (AName.empty()) return false;
  const Integer at = Pos(AName, AText, P);
  // Exact mode wants the name right at P; order mode accepts it further on. P moves only on a
  // match: Mar found at 4 sets it to 7.
  if (at == 0 || (fOption == dtsoExact && at != P)) return false;
  P = at + Length(AName);
  return true;
}

Integer TPmDateTimeScanner::ReadMonthName(const String& AText, Integer& P) {
  for (Integer m = 0; m < 12; ++m)
    if (MatchAt(fFS.ShortMonthNames[m], AText, P) || MatchAt(fFS.LongMonthNames[m], AText, P)) return m + 1;
  return -1;
}

bool TPmDateTimeScanner::Scan(const String& ADTString, TDateTime& ADateTime) {
  // Each scan walks the format from its start: a second scan would find the walk used up.
  if (fScanned) {
    FreeObj(fDTTok);
    fDTTok = New<TPmDTFormatTokenizer>(fFormat);
  }
  fScanned = true;
  Integer day = -1, month = -1, year = -1, hour = -1, minute = -1, second = -1;
  Integer P = 1;
  const Integer len = Length(ADTString);
  String t;
  bool atEnd = false;
  while (P <= len && !atEnd) {
    switch (fDTTok->Next(t)) {
      case dttEof:
        atEnd = true;
        break;
      case dttD:
        if (Length(t) <= 2)
          day = ReadNumber(ADTString, P);
        else if (fOption == dtsoExact)
          P += Length(t);
        break;
      case dttM:
        if (Length(t) <= 2)
          month = ReadNumber(ADTString, P);
        else if (Length(t) == 3)
          month = fFS.ShortMonthNames[0] != fFS.LongMonthNames[0] ? ReadMonthName(ADTString, P)
                                                                  : ReadNumber(ADTString, P);
        else
          month = ReadMonthName(ADTString, P);
        break;
      case dttY:
        year = ReadNumber(ADTString, P);
        break;
      case dttH:
        hour = ReadNumber(ADTString, P);
        break;
      case dttN:
        minute = ReadNumber(ADTString, P);
        break;
      case dttS:
        second = ReadNumber(ADTString, P);
        break;
      case dttUnImportant:
        // Exact mode steps over one character without comparing it: a dash in the format also
        // passes a slash in the text.
        if (fOption == dtsoExact) ++P;
        break;
    }
  }
  // Seconds may be absent from the format or the text: 10:30 is read as 10:30:00.
  if (second < 0) second = 0;
  // A date needs all three parts, a time its hour and minute; -1 marks a part that was not read. A
  // full date with only an hour counts as a date alone.
  const bool hasDate = year >= 0 && month >= 0 && day >= 0;
  const bool hasTime = hour >= 0 && minute >= 0 && second >= 0;
  if (!hasDate && !hasTime) return false;
  // This covers all six parts, so it fails whenever one is missing. The branches for a date or a
  // time alone therefore test only their own.
  const bool fits = FitsWord(year) && FitsWord(month) && FitsWord(day) && FitsWord(hour) && FitsWord(minute) &&
                    FitsWord(second);
  TDateTime value{};
  bool ok;
  if (hasDate && hasTime)
    ok = fits && TryEncodeDateTime(year, month, day, hour, minute, second, 0, value);
  else if (hasDate)
    ok = FitsWord(year) && FitsWord(month) && FitsWord(day) && TryEncodeDate(year, month, day, value);
  else
    ok = FitsWord(hour) && FitsWord(minute) && FitsWord(second) && TryEncodeTime(hour, minute, second, 0, value);
  if (!ok) return false;
  ADateTime = value;
  return true;
}

TDateTime TPmDateTimeScanner::ConvertDateTimeFormat(const String& ADTString, const String& AFormat,
                                                    TPmDateTimeScannerOption AOption) {
  TOwned<TPmDateTimeScanner> scanner(New<TPmDateTimeScanner>(AFormat, AOption));
  TDateTime value{};
  return scanner->Scan(ADTString, value) ? value : CFxDate::NullDate();
}

TDateTime TPmDateTimeScanner::ConvertDateTime(const String& ADTString, TPmDateTimeScannerOption AOption) {
  const TFormatSettings fs = ZOZFormatSettings::New();
  String timeFormat = fs.ShortTimeFormat;
  // The tokenizer takes m for the month, so hh:mm must become hh:nn or the minutes would overwrite
  // the month.
  for (Char& c : timeFormat)
    if (c == u'm') c = u'n';
  return ConvertDateTimeFormat(ADTString, fs.ShortDateFormat + u" " + timeFormat, AOption);
}
