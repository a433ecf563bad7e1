// The telemetry settings extension over the section [Telemetry]; its compiled defaults
// depend on the build kind.
#pragma once

#include "appservices/iPellamTelemetryACe.h"
#include "appservices/uPellamConfigSectionACe.h"
#include "appservices/uVers.h"

struct TPmTelemetryMeasurementDataR {
  const Char* ID;  // the kind's name in the keys
  TPmTelemetryMeasurementIntervals Interval;
};
extern const TPmTelemetryMeasurementDataR TelemetryMeasurementData[TelemetryMeasurementCount];

// The seconds of an interval class; a class or build kind out of range is an assertion.
Integer TelemetryIntervalSeconds(TPmTelemetryMeasurementIntervals aInterval, TPmBuildKind aBuildKind);
// The compiled default of Timer, MainURL and AppServerConnectionsLogMaxTimeToSave by build kind.
Integer TelemetryDefaultTimer(TPmBuildKind aBuildKind);
String TelemetryDefaultMainURL(TPmBuildKind aBuildKind);
Integer TelemetryDefaultAppServerConnectionsLogMaxTimeToSave(TPmBuildKind aBuildKind);
extern const Char* const TelemetryDefaultRoleURL;
// The address with a user-info password and the values of secret-looking query
// parameters (key, token, secret, password, signature, auth) replaced by "***".
String MaskUrlSecrets(const String& aUrl);

class TPmPellamTelemetryACe : public TACeImplements<TPmPellamConfigSectionACe, IPmPellamTelemetryACe> {
  PM_CLASS(TPmPellamTelemetryACe, TACeImplements<TPmPellamConfigSectionACe, IPmPellamTelemetryACe>)
 public:
  bool GetEnabled() override;
  Integer GetTimer() override;
  Integer GetInterval(TPmTelemetryMeasurements aMeasurement) override;
  Integer GetMaximumRecordsForOneSend() override;
  String GetMainURL() override;
  String GetRoleURL() override;
  String GetLabels() override;
  Integer GetTelemetryTrySendDays() override;
  Integer GetTelemetryDataPreservationDays() override;
  String GetRaiseException(TPmTelemetryMeasurements aMeasurement) override;
  bool IsSetDefaultValues() override;
  Integer GetAppServerConnectionsLogMaxTimeToSave() override;

 protected:
  void ReadSettings(IPmSectionReader* aReader) override;
  void SetDefaults() override;
  void LogSettings(IPmCfgSectionLog* aLog) override;
  void AddSections(TStrings* aSections) override;
  // The build kind the defaults are taken for.
  virtual TPmBuildKind BuildKind();

 private:
  bool fEnabled{};
  Integer fTimer{};
  Integer fInterval[TelemetryMeasurementCount]{};
  Integer fMaximumRecordsForOneSend{};
  String fMainURL{};
  String fRoleURL{};
  Integer fTelemetryTrySendDays{};
  Integer fTelemetryDataPreservationDays{};
  String fRaiseException[TelemetryMeasurementCount]{};
  String fLabels{};
  Integer fAppServerConnectionsLogMaxTimeToSave{};
};
