// The start-up settings that the platform reads from "PELLAM.CFG" once, while its units
// are initialised, the default database locale and the interface query with a check.
#pragma once

#include "sys/system/Interfaces.h"

// One field per key, named after the key, grouped by section; the initial values are the
// compiled defaults. ServerName, StorageDLL and Locale start empty: they are filled only
// from a usable file.
struct TPmStartupSettings {
  struct TClient {
    bool Local = true;
    String ServerName;
    Integer RecvBufferSize = 32768;
    Integer SendBufferSize = 32768;
    Integer RecvTimeout = -2;
    bool CheckIfDatabaseRunning = true;
    bool QueryCaching = true;
    bool QueryMoveSeldatCondition = true;
    Integer UserDefinedColumnsCache = 150;
    Integer SeldatSweepInterval = 60;
    bool SeldatSweep = false;
    Integer RestoreTransactionRecordCount = 250;
    Integer RestoreTransactionByteCount = 100000000;
    bool SQLActionCacheDisabled = false;
    String DefaultConnection;
    bool PessimisticEditLock = true;
    bool SaveAverageStorePrices = true;
    bool AllowNegativeQuantityOnInventoryStoreDocsBatches = false;
    Integer BusinessObjectEditLockTimeOut = 600000;
    bool ValidateSameHeaderAmountLocalAmount = true;
    bool UseSimpleFastSearch = true;
    bool PDFFontHandlingAutoEmbed = false;
    Integer OstrelMsgNewCheckTime = 60;
    Integer OstrelMsgNewInfoDisplayTime = 15;
    bool AutoLayoutOn = true;
    Integer AutoLayoutNeighborGap = 4;
    Integer AutoLayoutSameRowDiff = 4;
    Integer AutoLayoutStretchPerc = 20;
    Byte POSMaxWaitTime = 5;
    String POSDebugLogDirectory;
    String POSDebugDetails = u"1";
    bool ShowWarningEmptyPasswordRepository = true;
    String CustomerPortalURLSubstitution;
    bool UseJoinConditionStoreMenu = true;
    bool UseJoinConditionStoreSpecificFilter = true;
    bool AutoSkipUpdateTables = false;
    Integer ThrottleLatency = 0;
    bool EditComplementaryDataOnStoreDocuments = false;
    bool ShowURLBeforeOpenHelp = false;
    Integer CallcentrumGUIPollInterval = 100;
    bool EnableDetailedLoggingOfAmounts = false;
    bool AllowStoreDocRowInMultiPickingShippingList = false;
    bool NoSetFontOnFiscalPrinter = false;
    bool PositionAllowUseSmallerThanIndivisibleQuantity = false;
    // The anti-flicker switch of the controls: suspend and resume a window's redrawing
    // around an update and repaint it with its frame and children.
    bool AntiFlickerRedrawWindow = true;
    String WebBrowserBlackList;
  } Client;
  struct TServer {
    Integer ProviderType = 0;
    // The storage library, made absolute against the package folder.
    String StorageDLL;
    String StorageFile;
    bool CheckSingleInstance = true;
    Integer MaxOpenedUnusedConnections = 100;
    Integer UnusedConnectionLifeTime = 60;
    Integer Port = 8090;
    String Locale;
    String ServiceNameSuffix;
    Integer RecvTimeout = 60000;
    bool GenOIDBiggerStep = true;
    bool QueryUnprepare = false;
    String AuthenticationDomain;
    bool Profiling = true;
    Integer SQLDataBlockSizeLimit = 4096;
    bool OracleINITRANS = true;
    Integer OracleINITRANSTables = 3;
    Integer OracleINITRANSIndexes = 3;
    Integer KeepAliveTime = 360;
    Integer KeepAliveInterval = 1;
    bool PagingWithNLS = true;
  } Server;
  struct THttpProxy {
    bool AllowUseIndividualProxy = true;
    Integer ProxyPort = 0;
    String ProxyServer;
    String ProxyUser;
    // The plain password; never written to a log.
    String ProxyPassword;
  } HttpProxy;
  struct TScripting {
    bool AllowDeveloperScripting = false;
  } Scripting;
  struct TAPI {
    bool AllowDeveloperAPIEndpoints = false;
  } API;
  struct TScheduler {
    String AllowedClasses;
    Integer MaxSlaveCount = -1;
  } Scheduler;
};

// The process-wide settings, read by the unit's initialisation from the package folder;
// nil outside the life of the unit. Only read after start-up.
const TPmStartupSettings* StartupSettings();

// Reads APath + "PELLAM.CFG" into the settings when it has both a [Client] and a [Server]
// section, then applies the rules that hold with or without a file. APath ends with a
// delimiter. An unreadable file raises.
void ReadStartupConfiguration(const String& APath, TPmStartupSettings& ASettings);
// The process-wide form that the unit's initialisation runs.
void ReadStartupConfiguration(const String& APath);

// The database locale of the build's national localization.
String DefaultLocaleName();

// Asserts an interface and answers whether it gives IID (what it gives is released at once).
bool SupportsInterface(IInterface* AIntf, const TGUID& IID);

void InitializeuObjects();
void FinalizeuObjects();
