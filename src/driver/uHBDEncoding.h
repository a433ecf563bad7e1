// The character encodings of bank files and the conversions of payment orders and
// statements by a driver's settings.
#pragma once

#include "persistence/uParams.h"
#include "sys/system/StringList.h"

enum TPmHBDEncoding : uint8_t { hbdWINDOWS_1250, hbdUTF_8, hbdISO_8859_2, hbdCP_852, hbdCP_895, hbdUTF_16 };

// The code page behind each encoding; entry 0 is the national code page, set when the
// constant tables start (0 before).
extern constinit Integer HBDEncodingCodePages[6];

class CFxHBDEncoding {
 public:
  CFxHBDEncoding() = delete;
  // Appends the encodings' captions ("WINDOWS_1250" ...) in ordinal order.
  static void FillList(TStrings* aList);
  // A payment order held as UTF-16 into the encoding its settings choose (1250 by default).
  static TBytes PaymentOrderConvertCharSet(const TBytes& aContentUTF16, TPmParameters* aHBDParams);
  // A statement file from its encoding (aHBDEncoding unless the settings choose one) to UTF-16.
  static TBytes BankStatementConvertCharSet(const TBytes& aContent, TPmParameters* aHBDParams,
                                            TPmHBDEncoding aHBDEncoding);

 private:
  // Raises EArgumentOutOfRangeException for a value without a code page.
  static TBytes ConvertCharSet(const TBytes& aBytes, Integer aSource, Integer aTarget);
};
