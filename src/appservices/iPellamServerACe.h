// The server settings: section [Server] of the platform's configuration file.
#pragma once

#include "runtime/iAppContext.h"

struct IPmPellamServerACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{BD78380E-7786-44A2-A9B9-0DD4F7E31B7E}"_guid;
  virtual String GetOCIDLL() = 0;
  virtual String GetFBClientDLL() = 0;
  virtual String GetSQLNCLIGUID() = 0;
};
