// The telemetry settings: section [Telemetry].
#pragma once

#include "runtime/iAppContext.h"

enum TPmTelemetryMeasurements : Byte {
  tmOSVersion,
  tmPellamCfg,
  tmBasicPerformance,
  tmConnectionInfo,
  tmAppServerStart,
  tmApplicationsUsage,
  tmUsedSites,
  tmRoleApps,
  tmFirmParameters,
  tmUsedSitesActions,
  tmCrashInfo,
  tmClientConnections,
};
inline constexpr int TelemetryMeasurementCount = tmClientConnections + 1;

enum TPmTelemetryMeasurementIntervals : Byte { tmiWhenPossible, tmiShort, tmiNormal, tmiLong, tmiVeryLong };

struct IPmPellamTelemetryACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{D55FA85A-81EF-4A81-A231-00DB8A628F32}"_guid;
  virtual bool GetEnabled() = 0;
  virtual Integer GetTimer() = 0;
  // Seconds between two measurements of the kind.
  virtual Integer GetInterval(TPmTelemetryMeasurements aMeasurement) = 0;
  virtual Integer GetMaximumRecordsForOneSend() = 0;
  virtual String GetMainURL() = 0;
  virtual String GetRoleURL() = 0;
  virtual String GetLabels() = 0;
  virtual Integer GetTelemetryTrySendDays() = 0;
  virtual Integer GetTelemetryDataPreservationDays() = 0;
  virtual String GetRaiseException(TPmTelemetryMeasurements aMeasurement) = 0;
  // Every compared setting at its compiled default (labels and the raise texts aside).
  virtual bool IsSetDefaultValues() = 0;
  virtual Integer GetAppServerConnectionsLogMaxTimeToSave() = 0;
};
