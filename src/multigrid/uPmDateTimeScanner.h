// Reads a date, a date and time, or a time out of a text by following a date-time format
// ("dd.MM.yyyy h:nn"): the format is cut into day, month, year, hour, minute and second
// fields, and the text's numbers or month names are read either position by position
// (exact) or only in the fields' order.
#pragma once

#include "dynsql/uCustomTokenizer.h"
#include "sys/system/FormatSettings.h"

enum TPmDTFormatToken { dttEof, dttD, dttM, dttY, dttH, dttN, dttS, dttUnImportant };
enum TPmDateTimeScannerOption { dtsoExact, dtsoOrder };

// One token per field letter run (any case; minutes are "n"), one per other character.
class TPmDTFormatTokenizer : public TPmCustomTokenizer {
  PM_CLASS(TPmDTFormatTokenizer, TPmCustomTokenizer)
 public:
  explicit TPmDTFormatTokenizer(const String& AFormat);
  TPmDTFormatToken Next(String& AValue);
};

class TPmDateTimeScanner : public TObject {
  PM_CLASS(TPmDateTimeScanner, TObject)
 public:
  TPmDateTimeScanner(const String& AFormat, TPmDateTimeScannerOption AOption);
  ~TPmDateTimeScanner() override;

  // True when a whole date, date and time or time was read; ADateTime is left alone otherwise.
  bool Scan(const String& ADTString, TDateTime& ADateTime);

  // The value read, or the null date when the text does not fit the format.
  static TDateTime ConvertDateTimeFormat(const String& ADTString, const String& AFormat,
                                         TPmDateTimeScannerOption AOption);
  // The same with the thread's short date format, a blank and its short time format
  // (minutes written "m" there are read as minutes).
  static TDateTime ConvertDateTime(const String& ADTString, TPmDateTimeScannerOption AOption);

 private:
  Integer ReadNumber(const String& AText, Integer& P);
  Integer ReadMonthName(const String& AText, Integer& P);
  bool MatchAt(const String& AName, const String& AText, Integer& P);

  TPmDTFormatTokenizer* fDTTok;
  String fFormat;
  bool fScanned = false;
  TPmDateTimeScannerOption fOption;
  TFormatSettings fFS;
};
