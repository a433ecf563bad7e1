// Settings sections of the configuration file: the section extension's interfaces, the
// reader a section extension reads its keys through, and the exception of both.
#pragma once

#include "runtime/iAppContext.h"
#include "sys/system/Exceptions.h"

class TStrings;

struct IPmCfgSectionACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{C00999F2-5CEA-4AAB-8649-DE643E9346A4}"_guid;
  // Loads again from the compiled defaults; the named form also keeps the file name for
  // every later load.
  virtual void Reload() = 0;
  virtual void Reload(const String& aConfigFileName) = 0;
  // Writes the file name, the sections and the effective settings to the extension's log.
  virtual void LogConfiguration() = 0;
};

struct IPmCfgSectionLog : IInterface {
  static constexpr TGUID IID = "{BCCBC6C9-0753-4DC3-8617-F68F8B4E771E}"_guid;
  virtual void LogString(const String& aName, const String& aValue) = 0;
  virtual void LogInteger(const String& aName, Integer aValue) = 0;
  virtual void LogBoolean(const String& aName, bool aValue) = 0;
};

// Reads keys of the one section that is open; a missing key or a value that is not a
// number gives the default.
struct IPmSectionReader : IInterface {
  static constexpr TGUID IID = "{662A3101-E875-4BEC-B36E-1033ED7BA077}"_guid;
  virtual String ReadString(const String& aName, const String& aDefault) = 0;
  virtual Integer ReadInteger(const String& aName, Integer aDefault) = 0;
  // The value (or the default) clamped to aMin..aMax.
  virtual Integer ReadInteger(const String& aName, Integer aMin, Integer aMax, Integer aDefault) = 0;
  virtual bool ReadBool(const String& aName, bool aDefault) = 0;
  // The key names of the section.
  virtual void ReadSection(TStrings* aValues) = 0;
  virtual String GetSection() = 0;
};

PM_DECLARE_EXCEPTION(ECfgReaderACe, Exception, u"")

extern const Char* const rsCfgCannotLoad;         // "Nelze načíst konfiguraci.\r\n%s"
extern const Char* const rsCfgCannotSetDefaults;  // "Nelze nastavit výchozí hodnoty.\r\n%s"
