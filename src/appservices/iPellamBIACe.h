// The BI server settings: section [OstrelBI] of the platform's configuration file.
#pragma once

#include "runtime/iAppContext.h"

struct IPmPellamBIACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{26C35C31-06E4-4596-B202-358B237EB3D6}"_guid;
  virtual String GetJREPath() = 0;
  virtual bool GetEnabled() = 0;
  virtual Integer GetPort() = 0;
  // Empty in the file: the client settings' server name, kept until the next load.
  virtual String GetServerName() = 0;
  virtual String GetProtocol() = 0;
  virtual String GetServerPath() = 0;
  // protocol://server:port/path
  virtual String GetServer() = 0;
  virtual String GetAdditionalJavaParam() = 0;
  virtual bool GetAutoStart() = 0;
  virtual bool GetAutoClean() = 0;
};
