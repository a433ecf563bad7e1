// A data set that validates typed characters per field.
#pragma once

#include "sys/system/Interfaces.h"

struct IPmValidationCharObject : IInterface {
  static constexpr TGUID IID = "{5E1B7C93-2A4D-4F68-9C0E-7B3D1A6F2E85}"_guid;
  virtual bool IsValidChar(const String& AFieldName, Char AKey) = 0;
};
