/*
 * Builds the regional settings that number, currency and date texts are made with. Create chooses
 * a Czech, English or Invariant record by locale name, and each builder fills in separators,
 * patterns and names. FormatSettings keeps one such record for the process, built on first use
 * from the name SystemLocaleName gives.
 */
#include "sys/system/FormatSettings.h"

#include <cstdlib>

#include "sys/system/Strings.h"

namespace {

// The tables are narrow strings and must hold UTF-8, or the accented Czech names would come out
// garbled. Entry 0 is January for months and Sunday for days, and every table must keep that
// order.
void SetNames(TFormatSettings& fs, const char* const shortMonths[12], const char* const longMonths[12],
              const char* const shortDays[7], const char* const longDays[7]) {
  for (int i = 0; i < 12; ++i) {
    fs.ShortMonthNames[i] = UTF8ToString(shortMonths[i]);
    fs.LongMonthNames[i] = UTF8ToString(longMonths[i]);
  }
  for (int i = 0; i < 7; ++i) {
    fs.ShortDayNames[i] = UTF8ToString(shortDays[i]);
    fs.LongDayNames[i] = UTF8ToString(longDays[i]);
  }
}

// The English names serve both English and Invariant, so a change here shows in both.
const char* const kEnShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kEnLongMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
const char* const kEnShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kEnLongDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

TFormatSettings Czech() {
  static const char* const shortMonths[12] = {"led", "úno", "bře", "dub", "kvě", "čvn",
                                              "čvc", "srp", "zář", "říj", "lis", "pro"};
  static const char* const longMonths[12] = {"leden",    "únor",  "březen", "duben",  "květen",   "červen",
                                             "červenec", "srpen", "září",   "říjen",  "listopad", "prosinec"};
  static const char* const shortDays[7] = {"ne", "po", "út", "st", "čt", "pá", "so"};
  static const char* const longDays[7] = {"neděle", "pondělí", "úterý", "středa", "čtvrtek", "pátek", "sobota"};
  TFormatSettings fs;
  fs.CurrencyString = u"Kč";
  // CurrencyFormat and NegCurrFormat are codes by which ffCurrency places the currency text around
  // an amount, the second for negative ones.
  fs.CurrencyFormat = 3;
  fs.NegCurrFormat = 8;
  fs.CurrencyDecimals = 2;
  fs.DateSeparator = u'.';
  fs.TimeSeparator = u':';
  fs.ListSeparator = u';';
  fs.ShortDateFormat = u"d. M. yyyy";
  fs.LongDateFormat = u"d. MMMM yyyy";
  fs.TimeAMString = u"dop.";
  fs.TimePMString = u"odp.";
  fs.ShortTimeFormat = u"h:mm";
  fs.LongTimeFormat = u"h:mm:ss";
  // A no-break space keeps a grouped number on one line. It is a different character from an
  // ordinary blank, which matters when the output is compared or searched.
  fs.ThousandSeparator = u'\u00A0';
  fs.DecimalSeparator = u',';
  fs.TwoDigitYearCenturyWindow = 50;
  SetNames(fs, shortMonths, longMonths, shortDays, longDays);
  return fs;
}

TFormatSettings English() {
  TFormatSettings fs;
  fs.CurrencyString = u"$";
  fs.CurrencyFormat = 0;
  fs.NegCurrFormat = 0;
  fs.CurrencyDecimals = 2;
  fs.DateSeparator = u'/';
  fs.TimeSeparator = u':';
  fs.ListSeparator = u',';
  fs.ShortDateFormat = u"M/d/yyyy";
  fs.LongDateFormat = u"dddd, MMMM d, yyyy";
  fs.TimeAMString = u"AM";
  fs.TimePMString = u"PM";
  fs.ShortTimeFormat = u"h:mm AMPM";
  fs.LongTimeFormat = u"h:mm:ss AMPM";
  fs.ThousandSeparator = u',';
  // With these separators "%n" turns 1234.5 into "1,234.50"; the Czech record gives "1 234,50"
  // with a no-break space.
  fs.DecimalSeparator = u'.';
  fs.TwoDigitYearCenturyWindow = 50;
  SetNames(fs, kEnShortMonths, kEnLongMonths, kEnShortDays, kEnLongDays);
  return fs;
}

}  // namespace

// Does not depend on the environment, so it suits text that must look the same under every locale.
// It shares English's separators but has the generic currency sign, zero-padded dates and "HH"
// time patterns.
TFormatSettings TFormatSettings::Invariant() {
  TFormatSettings fs;
  fs.CurrencyString = u"\u00A4";
  fs.CurrencyFormat = 0;
  fs.NegCurrFormat = 0;
  fs.CurrencyDecimals = 2;
  fs.DateSeparator = u'/';
  fs.TimeSeparator = u':';
  fs.ListSeparator = u',';
  fs.ShortDateFormat = u"MM/dd/yyyy";
  fs.LongDateFormat = u"dddd, dd MMMMM yyyy HH:mm:ss";
  fs.TimeAMString = u"AM";
  fs.TimePMString = u"PM";
  fs.ShortTimeFormat = u"HH:mm";
  fs.LongTimeFormat = u"HH:mm:ss";
  fs.ThousandSeparator = u',';
  fs.DecimalSeparator = u'.';
  fs.TwoDigitYearCenturyWindow = 50;
  SetNames(fs, kEnShortMonths, kEnLongMonths, kEnShortDays, kEnLongDays);
  return fs;
}

// Whole names are compared, not language prefixes: "en-US" and "en" give English, but "en-GB"
// falls through to Invariant.
TFormatSettings TFormatSettings::Create(const String& localeName) {
  if (SameText(localeName, u"cs-CZ") || SameText(localeName, u"cs")) return Czech();
  if (SameText(localeName, u"en-US") || SameText(localeName, u"en")) return English();
  return Invariant();
}

// An unset or empty PM_LOCALE gives Czech. A name that is set but unknown is returned as it is,
// and Create then answers with Invariant.
String SystemLocaleName() {
  const char* env = std::getenv("PM_LOCALE");
  if (env && *env) return UTF8ToString(env);
  return u"cs-CZ";
}

// The static is built once, on the first call, even when threads arrive together; a later change
// of PM_LOCALE has no effect. Callers get the record itself, so a change made through the
// reference shows in every later Format call without settings of its own.
TFormatSettings& FormatSettings() {
  static TFormatSettings fs = TFormatSettings::Create(SystemLocaleName());
  return fs;
}
