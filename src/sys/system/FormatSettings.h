// Locale conventions for number, currency and date texts.
#pragma once

#include "sys/system/Types.h"

struct TFormatSettings {
  String CurrencyString;
  Byte CurrencyFormat = 0;
  Byte CurrencyDecimals = 2;
  Char DateSeparator = u'.';
  Char TimeSeparator = u':';
  Char ListSeparator = u';';
  String ShortDateFormat;
  String LongDateFormat;
  String TimeAMString;
  String TimePMString;
  String ShortTimeFormat;
  String LongTimeFormat;
  String ShortMonthNames[12];
  String LongMonthNames[12];
  String ShortDayNames[7];  // Sunday first
  String LongDayNames[7];
  Char ThousandSeparator = u' ';
  Char DecimalSeparator = u'.';
  Word TwoDigitYearCenturyWindow = 50;
  Byte NegCurrFormat = 0;

  // Settings of a named locale ("cs-CZ", "en-US"); unknown names give the invariant ones.
  static TFormatSettings Create(const String& localeName);
  // The invariant settings: "." decimals, "," thousands, "MM/dd/yyyy", English names.
  static TFormatSettings Invariant();
};

// The locale this machine stands in for: the platform runs on Czech systems, so the
// default locale is "cs-CZ" unless the environment variable PM_LOCALE names another.
String SystemLocaleName();

// Process-wide settings (the run-time library's global FormatSettings), made from the
// system locale at start and changed only while units initialise.
TFormatSettings& FormatSettings();
