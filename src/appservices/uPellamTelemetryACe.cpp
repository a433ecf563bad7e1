/*
 * Supplies the telemetry settings: general switches and limits, two addresses, and an interval and
 * an exception text for each kind of measurement. Many defaults depend on the build kind, so they
 * come from functions that SetDefaults uses to fill the fields and IsSetDefaultValues uses to
 * compare them. ReadSettings then overrides single fields, building the keys of each measurement
 * from the ID table. LogSettings writes the values through the getters and passes both addresses
 * through MaskUrlSecrets.
 */
#include "appservices/uPellamTelemetryACe.h"

#include "runtime/uCoreFunc.h"
#include "sys/system/Format.h"
#include "sys/system/StringList.h"

PM_CLASS_IMPL(TPmPellamTelemetryACe)

const TPmTelemetryMeasurementDataR TelemetryMeasurementData[TelemetryMeasurementCount] = {
    {u"osversion", tmiNormal},
    {u"pellamcfg", tmiNormal},
    {u"basicperformance", tmiShort},
    {u"connectioninfo", tmiNormal},
    {u"appserverstart", tmiNormal},
    {u"applicationsusage", tmiNormal},
    {u"usedsites", tmiNormal},
    {u"roleapps", tmiNormal},
    {u"firmparameters", tmiLong},
    {u"usedsiteactions", tmiVeryLong},  // singular "site": the key as it has always been written
    {u"crashinfo", tmiWhenPossible},
    {u"clientconnections", tmiLong},
};

// The role address is the same for both build kinds, unlike the main address.
const Char* const TelemetryDefaultRoleURL = u"https://telemetry.ostrel.cz/api/v1/roles";

namespace {

// These three defaults do not depend on the build kind. SetDefaults and IsSetDefaultValues share
// them, so a change here keeps the two in step.
constexpr Integer DefaultMaximumRecordsForOneSend = 50;
constexpr Integer DefaultTrySendDays = 14;
constexpr Integer DefaultDataPreservationDays = 37;

// [class][build kind]
constexpr Integer IntervalSeconds[5][2] = {
    {60, 600}, {600, 3600}, {600, 86400}, {600, 604800}, {600, 2592000},
};

// The build kind is used as a column index into a table of two columns, so any third value has to
// be stopped first.
void CheckBuildKind(TPmBuildKind aBuildKind) {
  PM_ASSERT(aBuildKind == bkDevelopment || aBuildKind == bkProduction, u"uPellamTelemetryACe");
}

// The value indexes the arrays of intervals and exception texts, so it must lie below the number
// of measurements.
void CheckMeasurement(TPmTelemetryMeasurements aMeasurement) {
  PM_ASSERT(static_cast<int>(aMeasurement) < TelemetryMeasurementCount, u"uPellamTelemetryACe");
}

// Looks for the parts anywhere in the lower-cased name, so "ApiKey", "access_token" and
// "X-Signature" all match. New parts must be written in lower case, or they can never be found.
bool IsSecretName(const String& aName) {
  String name = CFxString::Lower(aName);
  for (const Char* part : {u"key", u"token", u"secret", u"pass", u"pwd", u"sig", u"auth"})
    if (name.find(part) != String::npos) return true;
  return false;
}

// Fills the measurement's ID into the format: crashinfo with "%s.Interval" gives
// "crashinfo.Interval". Reading and logging both build their keys here, so changing an ID changes
// the key expected in users' configuration files.
String KeyText(TPmTelemetryMeasurements aKind, const Char* aFormat) {
  return Format(aFormat, {String(TelemetryMeasurementData[aKind].ID)});
}

}  // namespace

// Both arguments are checked before they index the table. The rows stand in the numeric order of
// the interval classes; the second column runs from 10 minutes over 1 hour, 1 day and 7 days to 30
// days.
Integer TelemetryIntervalSeconds(TPmTelemetryMeasurementIntervals aInterval, TPmBuildKind aBuildKind) {
  PM_ASSERT(static_cast<int>(aInterval) <= tmiVeryLong, u"uPellamTelemetryACe");
  CheckBuildKind(aBuildKind);
  return IntervalSeconds[aInterval][aBuildKind];
}

Integer TelemetryDefaultTimer(TPmBuildKind aBuildKind) {
  CheckBuildKind(aBuildKind);
  return aBuildKind == bkDevelopment ? 60 : 600;
}

// A development build reports to the test host, which keeps its records apart from the production
// ones.
String TelemetryDefaultMainURL(TPmBuildKind aBuildKind) {
  CheckBuildKind(aBuildKind);
  return aBuildKind == bkDevelopment ? u"https://telemetry-test.ostrel.cz/api/v1/measurements"
                                     : u"https://telemetry.ostrel.cz/api/v1/measurements";
}

Integer TelemetryDefaultAppServerConnectionsLogMaxTimeToSave(TPmBuildKind aBuildKind) {
  CheckBuildKind(aBuildKind);
  return aBuildKind == bkDevelopment ? 600 : 86400;
}

String MaskUrlSecrets(const String& aUrl) {
  String url = aUrl;
  // user:password@host
  size_t scheme = url.find(u"://");
  // Without a scheme the host part is taken to begin at the first character.
  size_t authorityStart = scheme == String::npos ? 0 : scheme + 3;
  size_t authorityEnd = url.find_first_of(u"/?#", authorityStart);
  if (authorityEnd == String::npos) authorityEnd = url.size();
  // The last "@" of the host part is the one that ends the user info, so a password that itself
  // contains "@" is masked whole. The test for zero keeps the unsigned subtraction from wrapping
  // round on an empty host part.
  size_t at = url.rfind(u'@', authorityEnd == 0 ? 0 : authorityEnd - 1);
  if (at != String::npos && at >= authorityStart && at < authorityEnd) {
    // The first colon ends the user name, so further colons belong to the password. One that lies
    // after the "@" starts the port and is left alone.
    size_t colon = url.find(u':', authorityStart);
    if (colon != String::npos && colon < at) url.replace(colon + 1, at - colon - 1, u"***");
  }
  // name=value pairs of the query and the fragment
  size_t query = url.find_first_of(u"?#");
  if (query == String::npos) return url;
  String result = url.substr(0, query + 1);
  size_t pos = query + 1;
  // The position may equal the length, as after a trailing "?" or "&"; that pass adds an empty
  // pair and leaves the loop.
  while (pos <= url.size()) {
    size_t end = url.find_first_of(u"&;#", pos);
    if (end == String::npos) end = url.size();
    String pair = url.substr(pos, end - pos);
    size_t eq = pair.find(u'=');
    // Cut at the first "=", so in "key=a=b" everything after "key=" is hidden.
    if (eq != String::npos && IsSecretName(pair.substr(0, eq))) pair = pair.substr(0, eq + 1) + u"***";
    result += pair;
    if (end == url.size()) break;
    // The separator found is copied as it stands, so "&", ";" and "#" survive unchanged.
    result += url[end];
    pos = end + 1;
  }
  return result;
}

// Virtual, so that a subclass can choose the kind. SetDefaults and IsSetDefaultValues both ask
// this method and therefore always measure against the same defaults.
TPmBuildKind TPmPellamTelemetryACe::BuildKind() { return GetBuildKind(); }

bool TPmPellamTelemetryACe::GetEnabled() {
  TLoaded loaded(this);
  return fEnabled;
}

Integer TPmPellamTelemetryACe::GetTimer() {
  TLoaded loaded(this);
  return fTimer;
}

Integer TPmPellamTelemetryACe::GetInterval(TPmTelemetryMeasurements aMeasurement) {
  // Checked before the settings are touched, as the value goes straight into an array index.
  CheckMeasurement(aMeasurement);
  TLoaded loaded(this);
  return fInterval[aMeasurement];
}

Integer TPmPellamTelemetryACe::GetMaximumRecordsForOneSend() {
  TLoaded loaded(this);
  return fMaximumRecordsForOneSend;
}

String TPmPellamTelemetryACe::GetMainURL() {
  TLoaded loaded(this);
  return fMainURL;
}

String TPmPellamTelemetryACe::GetRoleURL() {
  TLoaded loaded(this);
  return fRoleURL;
}

String TPmPellamTelemetryACe::GetLabels() {
  TLoaded loaded(this);
  return fLabels;
}

Integer TPmPellamTelemetryACe::GetTelemetryTrySendDays() {
  TLoaded loaded(this);
  return fTelemetryTrySendDays;
}

Integer TPmPellamTelemetryACe::GetTelemetryDataPreservationDays() {
  TLoaded loaded(this);
  return fTelemetryDataPreservationDays;
}

String TPmPellamTelemetryACe::GetRaiseException(TPmTelemetryMeasurements aMeasurement) {
  CheckMeasurement(aMeasurement);
  TLoaded loaded(this);
  return fRaiseException[aMeasurement];
}

Integer TPmPellamTelemetryACe::GetAppServerConnectionsLogMaxTimeToSave() {
  TLoaded loaded(this);
  return fAppServerConnectionsLogMaxTimeToSave;
}

// Compared in a fixed order, stopping at the first difference.
bool TPmPellamTelemetryACe::IsSetDefaultValues() {
  TLoaded loaded(this);  // one load for all the comparisons
  TPmBuildKind kind = BuildKind();
  if (!GetEnabled()) return false;
  if (GetTimer() != TelemetryDefaultTimer(kind)) return false;
  if (GetMaximumRecordsForOneSend() != DefaultMaximumRecordsForOneSend) return false;
  if (GetMainURL() != TelemetryDefaultMainURL(kind)) return false;
  if (GetRoleURL() != TelemetryDefaultRoleURL) return false;
  if (GetTelemetryTrySendDays() != DefaultTrySendDays) return false;
  if (GetTelemetryDataPreservationDays() != DefaultDataPreservationDays) return false;
  if (GetAppServerConnectionsLogMaxTimeToSave() != TelemetryDefaultAppServerConnectionsLogMaxTimeToSave(kind))
    return false;
  for (int m = 0; m < TelemetryMeasurementCount; ++m) {
    auto measurement = static_cast<TPmTelemetryMeasurements>(m);
    // The expected interval is worked out from the same table and build kind as in SetDefaults, so
    // new measurements are covered without a change here.
    if (GetInterval(measurement) != TelemetryIntervalSeconds(TelemetryMeasurementData[m].Interval, kind)) return false;
  }
  return true;
}

// Gives every field a value, which ReadSettings later uses as its fallback. A new setting needs a
// line here, or it would keep a value from an earlier read.
void TPmPellamTelemetryACe::SetDefaults() {
  inherited::SetDefaults();
  // Asked once, so all the defaults of one pass belong to the same build kind.
  TPmBuildKind kind = BuildKind();
  fEnabled = true;
  fTimer = TelemetryDefaultTimer(kind);
  for (int m = 0; m < TelemetryMeasurementCount; ++m) {
    fInterval[m] = TelemetryIntervalSeconds(TelemetryMeasurementData[m].Interval, kind);
    fRaiseException[m] = u"";
  }
  fMaximumRecordsForOneSend = DefaultMaximumRecordsForOneSend;
  fMainURL = TelemetryDefaultMainURL(kind);
  fRoleURL = TelemetryDefaultRoleURL;
  fTelemetryTrySendDays = DefaultTrySendDays;
  fTelemetryDataPreservationDays = DefaultDataPreservationDays;
  fLabels = u"";
  fAppServerConnectionsLogMaxTimeToSave = TelemetryDefaultAppServerConnectionsLogMaxTimeToSave(kind);
}

// Each field is passed as its own fallback, so SetDefaults must have run. With only
// "crashinfo.Interval" in the section, that one interval changes and the others keep the defaults
// of the build kind.
void TPmPellamTelemetryACe::ReadSettings(IPmSectionReader* aReader) {
  inherited::ReadSettings(aReader);
  fEnabled = aReader->ReadBool(u"Enabled", fEnabled);
  fTimer = aReader->ReadInteger(u"Timer", fTimer);
  for (int m = 0; m < TelemetryMeasurementCount; ++m) {
    auto measurement = static_cast<TPmTelemetryMeasurements>(m);
    fInterval[m] = aReader->ReadInteger(KeyText(measurement, u"%s.Interval"), fInterval[m]);
    fRaiseException[m] = aReader->ReadString(KeyText(measurement, u"%s.RaiseException"), fRaiseException[m]);
  }
  fMaximumRecordsForOneSend = aReader->ReadInteger(u"MaximumRecordsForOneSend", fMaximumRecordsForOneSend);
  fMainURL = aReader->ReadString(u"MainURL", fMainURL);
  fRoleURL = aReader->ReadString(u"RoleURL", fRoleURL);
  fTelemetryTrySendDays = aReader->ReadInteger(u"TrySendDays", fTelemetryTrySendDays);
  fTelemetryDataPreservationDays = aReader->ReadInteger(u"DataPreservationDays", fTelemetryDataPreservationDays);
  fLabels = aReader->ReadString(u"Labels", fLabels);
  fAppServerConnectionsLogMaxTimeToSave =
      aReader->ReadInteger(u"AppServerConnectionsLogMaxTimeToSave", fAppServerConnectionsLogMaxTimeToSave);
}

// An address may carry an access key or token: those parts go to the log masked.
// AppServerConnectionsLogMaxTimeToSave is served but not logged.
void TPmPellamTelemetryACe::LogSettings(IPmCfgSectionLog* aLog) {
  inherited::LogSettings(aLog);
  aLog->LogBoolean(u"Enabled", GetEnabled());
  aLog->LogInteger(u"Timer", GetTimer());
  // Walks the measurements in table order, so the log lists them in the same order each time, with
  // interval and exception text side by side.
  for (int m = 0; m < TelemetryMeasurementCount; ++m) {
    auto measurement = static_cast<TPmTelemetryMeasurements>(m);
    aLog->LogInteger(KeyText(measurement, u"%s.Interval"), GetInterval(measurement));
    aLog->LogString(KeyText(measurement, u"%s.RaiseException"), GetRaiseException(measurement));
  }
  aLog->LogInteger(u"MaximumRecordsForOneSend", GetMaximumRecordsForOneSend());
  // Only the logged copy is masked; GetMainURL still returns the full address to its callers.
  aLog->LogString(u"MainURL", MaskUrlSecrets(GetMainURL()));
  aLog->LogString(u"RoleURL", MaskUrlSecrets(GetRoleURL()));
  aLog->LogInteger(u"TrySendDays", GetTelemetryTrySendDays());
  aLog->LogInteger(u"DataPreservationDays", GetTelemetryDataPreservationDays());
  aLog->LogString(u"Labels", GetLabels());
}

void TPmPellamTelemetryACe::AddSections(TStrings* aSections) { aSections->Add(u"Telemetry"); }
