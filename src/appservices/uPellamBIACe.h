// The BI server settings extension over the section [OstrelBI].
#pragma once

#include "appservices/iPellamBIACe.h"
#include "appservices/uPellamConfigSectionACe.h"

class TPmPellamBIACE : public TACeImplements<TPmPellamConfigSectionACe, IPmPellamBIACe> {
  PM_CLASS(TPmPellamBIACE, TACeImplements<TPmPellamConfigSectionACe, IPmPellamBIACe>)
 public:
  String GetJREPath() override;
  bool GetEnabled() override;
  Integer GetPort() override;
  String GetServerName() override;
  String GetProtocol() override;
  String GetServerPath() override;
  String GetServer() override;
  String GetAdditionalJavaParam() override;
  bool GetAutoStart() override;
  bool GetAutoClean() override;

  // "http" or "https", trimmed and lower-cased; anything else is "http".
  static String NormalizeProtocol(const String& aProtocol);
  // Trimmed; one leading "/" dropped and a trailing "/" ensured unless blank.
  static String NormalizePath(const String& aPath);

 protected:
  void ReadSettings(IPmSectionReader* aReader) override;
  void SetDefaults() override;
  void LogSettings(IPmCfgSectionLog* aLog) override;
  void AddSections(TStrings* aSections) override;

 private:
  String fJREPath{};
  bool fEnabled{};
  Integer fPort{};
  String fServerName{};
  String fProtocol{};
  String fServerPath{};
  String fAdditionJavaParam{};
  bool fAutoStart{};
  bool fAutoClean{};
};
