// Data sets that refuse to show some fields; a control bound to a refused field shows
// rsProtectedValue instead of the value.
#pragma once

#include "sys/data/DB.h"

struct IPmDatasetDataProtection : IInterface {
  static constexpr TGUID IID = "{A54437EE-83C5-4434-924E-74373704A03A}"_guid;
  virtual bool Accessible(const String& AFieldName, const String& AObjectLinkField) = 0;
  virtual bool AccessibleByField(TField* AField) = 0;
};

inline constexpr const Char* rsProtectedValue = u"*****";
