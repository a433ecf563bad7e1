/*
 * Fills the process-wide start-up settings from the configuration file and answers two small
 * platform questions, the default database locale and whether an object gives an interface.
 * Initialisation allocates the settings and then reads the file over their compiled defaults, one
 * helper per large section. Most keys go through the Read overloads, which keep the field's value
 * when the key is missing; the others name their own default or are checked after reading. A last
 * step repeats some rules for the case that no usable file was found.
 */
#include "appservices/uObjects.h"

#include <memory>

#include "runtime/iZOZEncoding.h"
#include "runtime/iZOZFiles.h"
#include "runtime/iZOZStrings.h"
#include "runtime/iZOZSystem.h"
#include "runtime/iZUVCrypt.h"
#include "sys/system/IniFiles.h"

namespace {

// Set before any dynamic initialisation runs, so an early StartupSettings() call from another unit
// gets nil.
constinit TPmStartupSettings* gSettings = nullptr;

const Char* const kClient = u"Client";
const Char* const kServer = u"Server";
const Char* const kHttpProxy = u"HttpProxy";

// Keys read with the field's current value as the default.
void Read(const TMemIniFile& ini, const Char* section, const Char* key, bool& value) {
  value = ini.ReadBool(section, key, value);
}
void Read(const TMemIniFile& ini, const Char* section, const Char* key, Integer& value) {
  value = ini.ReadInteger(section, key, value);
}
void Read(const TMemIniFile& ini, const Char* section, const Char* key, String& value) {
  value = ini.ReadString(section, key, value);
}

// Counts a value of spaces, tabs or line breaks as blank, which a plain empty() test would not.
bool IsBlank(const String& s) { return ZOZString::Trim(s, u" \t\r\n").empty(); }

void ReadClient(const TMemIniFile& ini, TPmStartupSettings::TClient& c) {
  const Char* s = kClient;
  // The default is spelled out because ReadStartupConfiguration has already set the field to
  // false; the Read overload would turn a missing key into false.
  c.Local = ini.ReadBool(s, u"Local", true);
  c.ServerName = ini.ReadString(s, u"ServerName", u"");
  // The name in the file counts only for a client that is not local. Local=1 with ServerName=SRV1
  // gives this computer's name, Local=0 keeps SRV1, and Local=0 without a name gives this
  // computer's name again.
  if (c.ServerName.empty() || c.Local) c.ServerName = ZOZSystem::GetHostComputerName();
  Read(ini, s, u"RecvBufferSize", c.RecvBufferSize);
  Read(ini, s, u"SendBufferSize", c.SendBufferSize);
  Read(ini, s, u"RecvTimeout", c.RecvTimeout);
  c.CheckIfDatabaseRunning = ini.ReadBool(s, u"CheckIfDatabaseRunning", true);
  Read(ini, s, u"QueryCaching", c.QueryCaching);
  Read(ini, s, u"QueryMoveSeldatCondition", c.QueryMoveSeldatCondition);
  Read(ini, s, u"UserDefinedColumnsCache", c.UserDefinedColumnsCache);
  Read(ini, s, u"SeldatSweepInterval", c.SeldatSweepInterval);
  Read(ini, s, u"SeldatSweep", c.SeldatSweep);
  c.RestoreTransactionRecordCount = ini.ReadInteger(s, u"RestoreTransactionRecordCount", 250);
  // A value out of range goes back to the default, not to the nearest bound: 9 and 1001 both
  // become 250, while 10 and 1000 stay.
  if (c.RestoreTransactionRecordCount < 10 || c.RestoreTransactionRecordCount > 1000)
    c.RestoreTransactionRecordCount = 250;
  c.RestoreTransactionByteCount = ini.ReadInteger(s, u"RestoreTransactionByteCount", 100000000);
  // Only negative values are replaced; 0 is kept.
  if (c.RestoreTransactionByteCount < 0) c.RestoreTransactionByteCount = 100000000;
  Read(ini, s, u"SQLActionCacheDisabled", c.SQLActionCacheDisabled);
  Read(ini, s, u"DefaultConnection", c.DefaultConnection);
  Read(ini, s, u"PessimisticEditLock", c.PessimisticEditLock);
  Read(ini, s, u"SaveAverageStorePrices", c.SaveAverageStorePrices);
  Read(ini, s, u"AllowNegativeQuantityOnInventoryStoreDocsBatches", c.AllowNegativeQuantityOnInventoryStoreDocsBatches);
  Read(ini, s, u"BusinessObjectEditLockTimeOut", c.BusinessObjectEditLockTimeOut);
  Read(ini, s, u"ValidateSameHeaderAmountLocalAmount", c.ValidateSameHeaderAmountLocalAmount);
  Read(ini, s, u"UseSimpleFastSearch", c.UseSimpleFastSearch);
  Read(ini, s, u"PDFFontHandlingAutoEmbed", c.PDFFontHandlingAutoEmbed);
  Read(ini, s, u"OstrelMsgNewCheckTime", c.OstrelMsgNewCheckTime);
  Read(ini, s, u"OstrelMsgNewInfoDisplayTime", c.OstrelMsgNewInfoDisplayTime);
  Read(ini, s, u"AutoLayoutOn", c.AutoLayoutOn);
  Read(ini, s, u"AutoLayoutNeighborGap", c.AutoLayoutNeighborGap);
  Read(ini, s, u"AutoLayoutSameRowDiff", c.AutoLayoutSameRowDiff);
  Read(ini, s, u"AutoLayoutStretchPerc", c.AutoLayoutStretchPerc);
  // The absolute value in one byte; computed unsigned so that the lowest integer cannot overflow.
  Integer wait = ini.ReadInteger(s, u"POSMaxWaitTime", c.POSMaxWaitTime);
  // For -7 the unsigned subtraction gives 7.
  Cardinal magnitude = wait < 0 ? 0u - static_cast<Cardinal>(wait) : static_cast<Cardinal>(wait);
  // Only the low byte is kept, so the value wraps and is not capped: 300 and -300 both become 44,
  // and 256 becomes 0.
  c.POSMaxWaitTime = static_cast<Byte>(magnitude & 0xFF);
  Read(ini, s, u"POSDebugLogDirectory", c.POSDebugLogDirectory);
  Read(ini, s, u"POSDebugDetails", c.POSDebugDetails);
  Read(ini, s, u"ShowWarningEmptyPasswordRepository", c.ShowWarningEmptyPasswordRepository);
  Read(ini, s, u"CustomerPortalURLSubstitution", c.CustomerPortalURLSubstitution);
  Read(ini, s, u"UseJoinConditionStoreMenu", c.UseJoinConditionStoreMenu);
  Read(ini, s, u"UseJoinConditionStoreSpecificFilter", c.UseJoinConditionStoreSpecificFilter);
  Read(ini, s, u"AutoSkipUpdateTables", c.AutoSkipUpdateTables);
  Read(ini, s, u"ThrottleLatency", c.ThrottleLatency);
  Read(ini, s, u"EditComplementaryDataOnStoreDocuments", c.EditComplementaryDataOnStoreDocuments);
  Read(ini, s, u"ShowURLBeforeOpenHelp", c.ShowURLBeforeOpenHelp);
  Read(ini, s, u"CallcentrumGUIPollInterval", c.CallcentrumGUIPollInterval);
  Read(ini, s, u"EnableDetailedLoggingOfAmounts", c.EnableDetailedLoggingOfAmounts);
  Read(ini, s, u"AllowStoreDocRowInMultiPickingShippingList", c.AllowStoreDocRowInMultiPickingShippingList);
  // A missing key gives false here even if the settings passed in held true, unlike the keys read
  // through Read.
  c.NoSetFontOnFiscalPrinter = ini.ReadBool(s, u"NoSetFontOnFiscalPrinter", false);
  c.PositionAllowUseSmallerThanIndivisibleQuantity =
      ini.ReadBool(s, u"PositionAllowUseSmallerThanIndivisibleQuantity", false);
  Read(ini, s, u"AntiFlickerRedrawWindow", c.AntiFlickerRedrawWindow);
  Read(ini, s, u"WebBrowserBlackList", c.WebBrowserBlackList);
}

void ReadServer(const TMemIniFile& ini, const String& path, TPmStartupSettings::TServer& v) {
  const Char* s = kServer;
  v.ProviderType = ini.ReadInteger(s, u"ProviderType", 0);
  String storage = ini.ReadString(s, u"StorageDLL", u"");
  // The default name is put in before the path is resolved, so a missing key also ends up with the
  // package folder.
  if (storage.empty()) storage = u"PmStg.dll";
  v.StorageDLL = ZOZFile::GetFullPath(storage, path);
  v.StorageFile = ini.ReadString(s, u"StorageFile", u"");
  // The blank test runs on the value as read; a name with other characters keeps its surrounding
  // spaces.
  if (IsBlank(v.StorageFile)) v.StorageFile = u"Storage";
  Read(ini, s, u"CheckSingleInstance", v.CheckSingleInstance);
  Read(ini, s, u"MaxOpenedUnusedConnections", v.MaxOpenedUnusedConnections);
  Read(ini, s, u"UnusedConnectionLifeTime", v.UnusedConnectionLifeTime);
  Read(ini, s, u"Port", v.Port);
  // The default is worked out even when the key is present, so a localization that
  // DefaultLocaleName does not know trips its assertion either way.
  v.Locale = ini.ReadString(s, u"Locale", DefaultLocaleName());
  Read(ini, s, u"ServiceNameSuffix", v.ServiceNameSuffix);
  Read(ini, s, u"RecvTimeout", v.RecvTimeout);
  Read(ini, s, u"GenOIDBiggerStep", v.GenOIDBiggerStep);
  Read(ini, s, u"QueryUnprepare", v.QueryUnprepare);
  Read(ini, s, u"AuthenticationDomain", v.AuthenticationDomain);
  Read(ini, s, u"Profiling", v.Profiling);
  Read(ini, s, u"SQLDataBlockSizeLimit", v.SQLDataBlockSizeLimit);
  Read(ini, s, u"OracleINITRANS", v.OracleINITRANS);
  Read(ini, s, u"OracleINITRANSTables", v.OracleINITRANSTables);
  Read(ini, s, u"OracleINITRANSIndexes", v.OracleINITRANSIndexes);
  Read(ini, s, u"KeepAliveTime", v.KeepAliveTime);
  Read(ini, s, u"KeepAliveInterval", v.KeepAliveInterval);
  Read(ini, s, u"PagingWithNLS", v.PagingWithNLS);
}

void ReadHttpProxy(const TMemIniFile& ini, TPmStartupSettings::THttpProxy& p) {
  const Char* s = kHttpProxy;
  Read(ini, s, u"AllowUseIndividualProxy", p.AllowUseIndividualProxy);
  Read(ini, s, u"ProxyPort", p.ProxyPort);
  Read(ini, s, u"ProxyServer", p.ProxyServer);
  Read(ini, s, u"ProxyUser", p.ProxyUser);
  Read(ini, s, u"ProxyPassword", p.ProxyPassword);
  // Only type 1 marks a scrambled password; with any other number, or without the key, the text
  // read above is used as it stands.
  if (ini.ReadInteger(s, u"ProxyPasswordType", 0) == 1) {
    // The scrambled form; a password that does not unscramble is no password.
    try {
      String plain = VUZAvuruvod::Unscramble(p.ProxyPassword);
      // The last five characters are cut off after unscrambling: 11 characters leave the first 6,
      // and a result of five or fewer leaves an empty password.
      p.ProxyPassword = plain.size() > 5 ? plain.substr(0, plain.size() - 5) : String();
    } catch (...) {
      // The failure is swallowed on purpose of the rule above: start-up goes on without a proxy
      // password and the scrambled text is not used as one.
      p.ProxyPassword.clear();
    }
  }
}

}  // namespace

const TPmStartupSettings* StartupSettings() { return gSettings; }

void ReadStartupConfiguration(const String& APath, TPmStartupSettings& ASettings) {
  // Overrides the compiled default of true. Without a usable file the client is then not local,
  // and the step at the end leaves ServerName alone.
  ASettings.Client.Local = false;
  String fileName = APath + u"PELLAM.CFG";
  if (ZOZFile::Exists(fileName)) {
    // The owner frees the parsed file on leaving the block, also when one of the readers raises.
    TOwned<TMemIniFile> ini(New<TMemIniFile>(fileName, TMemIniFile::TBoundedRead{}));
    // Both sections must be there. If one is missing the whole file is passed over, including the
    // proxy, scripting, API and scheduler keys.
    if (ini->SectionExists(kClient) && ini->SectionExists(kServer)) {
      ReadClient(*ini, ASettings.Client);
      ReadServer(*ini, APath, ASettings.Server);
      ReadHttpProxy(*ini, ASettings.HttpProxy);
      Read(*ini, u"Scripting", u"AllowDeveloperScripting", ASettings.Scripting.AllowDeveloperScripting);
      Read(*ini, u"API", u"AllowDeveloperAPIEndpoints", ASettings.API.AllowDeveloperAPIEndpoints);
      Read(*ini, u"Scheduler", u"AllowedClasses", ASettings.Scheduler.AllowedClasses);
      Read(*ini, u"Scheduler", u"MaxSlaveCount", ASettings.Scheduler.MaxSlaveCount);
    }
  }
  // With or without a file.
  auto& c = ASettings.Client;
  // These checks look redundant after the readers, but without a usable file the readers never
  // ran: StorageFile would stay empty, and a caller's own settings could hold numbers out of
  // range.
  if (IsBlank(ASettings.Server.StorageFile)) ASettings.Server.StorageFile = u"Storage";
  if (c.Local) c.ServerName = ZOZSystem::GetHostComputerName();
  if (c.RestoreTransactionRecordCount < 10 || c.RestoreTransactionRecordCount > 1000) c.RestoreTransactionRecordCount = 250;
  if (c.RestoreTransactionByteCount < 0) c.RestoreTransactionByteCount = 100000000;
}

void ReadStartupConfiguration(const String& APath) {
  // The settings must be allocated first; InitializeuObjects does both in that order.
  PM_ASSERT(gSettings != nullptr);
  ReadStartupConfiguration(APath, *gSettings);
}

String DefaultLocaleName() {
  switch (CFxLocalization::Kind()) {
    case CFxLocalization::lkCzech: return u"cs_CZ.cp1250";
    case CFxLocalization::lkSlovak: return u"sk_SK.cp1250";
    case CFxLocalization::lkSwitzer: return u"de_CH.utf8";
  }
  // Reached by a kind without a case above, so a new localization needs its locale added there.
  PM_ASSERT(false, CFxLocalization::UnknownLocalizationText());
  return String();
}

bool SupportsInterface(IInterface* AIntf, const TGUID& IID) {
  PM_ASSERT(AIntf != nullptr);
  void* obj = nullptr;
  if (AIntf->QueryInterface(IID, &obj) != S_OK) return false;
  // A successful query adds a reference; giving it back leaves the object's count as it was. The
  // caller's own reference is not touched.
  if (obj) static_cast<IInterface*>(obj)->_Release();
  return true;
}

void InitializeuObjects() {
  // Stored in the global before reading, because the one-argument ReadStartupConfiguration asserts
  // that it is set.
  gSettings = new TPmStartupSettings;
  ReadStartupConfiguration(ZOZPellamEnv::ZOZPackagePath());
}

void FinalizeuObjects() {
  TPmStartupSettings* settings = gSettings;
  // Cleared before the delete, so StartupSettings() answers nil from here on; pointers fetched
  // earlier must no longer be used.
  gSettings = nullptr;
  delete settings;
}
