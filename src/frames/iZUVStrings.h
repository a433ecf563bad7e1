// The tokens of a multi-choice text: several IDs in one edit, separated by commas, each
// either plain or apostrophe-quoted with its apostrophes doubled.
#pragma once

#include "runtime/iZOZStrings.h"

class TPmRegEx;

class ZUVToken : public ZOZToken {
 public:
  ZUVToken() = delete;
  // Cuts the first token off AText; the empty text and AText unchanged when none matches.
  // The caller's expression object may serve all the tokens of one text.
  static String GetTokenFromMultiChoiceText(String& AText, TPmRegEx* ARegEx);
  // The distinct tokens in sorted order, each with "(count)" when met more than once,
  // joined by "; ".
  static String CompactTokenedMultiChoiceString(const String& AString);
};
