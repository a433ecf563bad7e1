// The base of the settings-section extensions: compiled defaults, then the extension's
// sections of its file read once on the first getter, reload and the dump of the
// effective settings into the log. Also the INI reader behind it.
#pragma once

#include "appservices/iCfgReaderACe.h"
#include "appservices/uAppContextExt.h"
#include "sys/system/ScopeExit.h"

class TCustomIniFile;

// Private to this unit: opens and closes the file for one section.
struct IPmSectionReaderInternals : IInterface {
  static constexpr TGUID IID = "{5D750985-192C-4E1E-95BA-32C021EF97F6}"_guid;
  virtual void Open(const String& aFileName, const String& aSection) = 0;
  virtual void Close() = 0;
  virtual bool Exists(const String& aFileName) = 0;
};

// The type name of the reader in the unit's private registry.
inline constexpr const char16_t* SettingsReaderTypeName = u"{E90047BC-1560-4962-8850-955DDFD97353}";

class TPmConfigSectionACe
    : public TACeImplements<TPmACeWithLogSupport, IPmCfgSectionLog, IPmCfgSectionACe> {
  PM_CLASS(TPmConfigSectionACe, TACeImplements<TPmACeWithLogSupport, IPmCfgSectionLog, IPmCfgSectionACe>)
 public:
  // The compiled defaults hold from here on: set in AfterConstruction, so that the
  // descendants' SetDefaults is reached.
  void AfterConstruction() override;

  // IPmCfgSectionACe
  void Reload() override;
  void Reload(const String& aConfigFileName) override;
  void LogConfiguration() override;
  // IPmCfgSectionLog: one line each at the serious-text level.
  void LogString(const String& aName, const String& aValue) override;
  void LogInteger(const String& aName, Integer aValue) override;
  void LogBoolean(const String& aName, bool aValue) override;

  // The file given to Reload, else GetConfigFileName.
  String GetFileName();

 protected:
  void DoInitialize() override;
  void DoDispose() override;
  virtual void ReadSettings(IPmSectionReader* aReader) {}
  virtual void SetDefaults() {}
  virtual void LogSettings(IPmCfgSectionLog* aLog) {}
  virtual String GetConfigFileName() = 0;
  virtual void AddSections(TStrings* aSections) = 0;

  // Every getter: the lock, the settings loaded, then the field; unlocked on leaving
  // (also when the load raises).
  class TLoaded {
   public:
    explicit TLoaded(TPmConfigSectionACe* aSection);

   private:
    struct TUnlock {
      TPmConfigSectionACe* Section;
      void operator()() const { Section->Unlock(); }
    };
    static TPmConfigSectionACe* Locked(TPmConfigSectionACe* aSection) {
      aSection->Lock();
      return aSection;
    }
    TScopeExit<TUnlock> fUnlock;
  };

  // Under the lock: defaults, then the sections, once until the next reload.
  void Load();

 private:
  void DoSetDefaults();
  void ReadSections();

  bool fLoaded = false;
  TStrings* fConfigSections = nullptr;
  String fConfigFileName;
};

class TPmSettingsReader
    : public TImplements<TInterfacedObject, IPmSectionReaderInternals, IPmSectionReader> {
  PM_CLASS(TPmSettingsReader, TImplements<TInterfacedObject, IPmSectionReaderInternals, IPmSectionReader>)
 public:
  void BeforeDestruction() override;

  // IPmSectionReaderInternals
  void Open(const String& aFileName, const String& aSection) override;
  void Close() override;
  bool Exists(const String& aFileName) override;
  // IPmSectionReader
  String ReadString(const String& aName, const String& aDefault) override;
  Integer ReadInteger(const String& aName, Integer aDefault) override;
  Integer ReadInteger(const String& aName, Integer aMin, Integer aMax, Integer aDefault) override;
  bool ReadBool(const String& aName, bool aDefault) override;
  void ReadSection(TStrings* aValues) override;
  String GetSection() override { return fSection; }

 private:
  String fSection;
  TCustomIniFile* fIniFile = nullptr;
};

void InitializeuCfgReaderACe();
void FinalizeuCfgReaderACe();
