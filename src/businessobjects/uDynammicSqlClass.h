// The version number of a stored object, read through the object space's dynamic SQL.
#pragma once

#include "backend/iObjectSpaces.h"

class CFxDynammicSqlClass {
 public:
  CFxDynammicSqlClass() = delete;
  // False, leaving AObjVersion, when the table has no such object. The table name goes into
  // the statement's text, so anything but a plain identifier raises EArgumentException.
  static bool GetObjectVersion(const IPtr<IPmObjectSpace>& AObjectSpace, const String& ATableName, const String& AId,
                               Integer& AObjVersion);
  // The table of the persistent class, from the global context's repository.
  static bool GetObjectVersion(const IPtr<IPmObjectSpace>& AObjectSpace, const TGUID& APersistClsid,
                               const String& AId, Integer& AObjVersion);
};
