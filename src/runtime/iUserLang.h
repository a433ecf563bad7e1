// The language of the user interface's texts.
#pragma once

#include "sys/system/Types.h"

class CFxUserLang {
 public:
  CFxUserLang() = delete;
  static String UserLanguage() { return u"cs"; }
};
