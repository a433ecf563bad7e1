// The vocabulary that the business agendas show: the Czech captions of the business
// enumerations, the code lists, the IBAN structures, the identities of the agendas' grids,
// the document and state classes and the asset-card history fields. Built when the unit
// starts and released when it ends; all of it is data.
#pragma once

#include <vector>

#include "persistence/uParams.h"
#include "runtime/iZOZEncoding.h"
#include "sys/system/Interfaces.h"

using TPmCaptions = std::vector<String>;

// The caption arrays, in declaration order; element n is the caption of ordinal n.
constexpr Integer cCaptionArrayCount = 254;
constexpr Integer caMonths = 36;        // "leden" … "prosinec"
constexpr Integer caIncomeKinds = 46;   // built for the localization
constexpr Integer caExpenseKinds = 51;  // built for the localization
const TPmCaptions& CaptionArray(Integer AIndex);

// The code lists (constants, not captions), in declaration order.
constexpr Integer cCodeArrayCount = 16;
constexpr Integer caIBANCountries = 14;  // entry 0 "--" is no country
constexpr Integer caIBANPatterns = 15;   // parallel to the countries: one letter per IBAN character
const TPmCaptions& CodeArray(Integer AIndex);

// The tables that depend on the build's national localization.
const TPmCaptions& EmploymentDurationCaptions();
const TPmCaptions& VATRateCaptions();
const TPmCaptions& IncomeKindCodes();
const TPmCaptions& ExpenseKindCodes();

enum cGridIdentificator : uint8_t {
  gifAccList,
  gifDocConfirmationEdit,
  gifLogStorePreparationEdit,
  gifLogStorePreparationEdit2,
  gifLogStorePreparationEdit3,
  gifPaySrcs,
  gifPLMMaterialOutgoingDetailDialogWiz,
  gifStoreCardsWithUnitDlg,
  gifUsagesOut,
  gifNominalLedger,
  gifSimpleLedger,
  gifFirms,
  gifGDPRProcessingPermitsFrameForm,
  gifNotPaidDocsFrameForm,
  gifPersons,
  gifRelatedDocsFrameForm,
  gifCashReceived,
  gifRefundedCashReceived,
  gifAccDocQueuesUnusedNumbersFrameForm,
  gifCRMActivityQueuesUnusedNumbersFrameForm,
  gifDocQueuesUnusedNumbersFrameForm,
  giSiteRollBusinessSegments,
  gifCRPNPlan,
  gifCRPNPlan2,
  gifInputPanelDefinitions,
  gifScriptPackages,
  gifEmailsReceived,
  gifEmailsSent,
  gifMsg,
  gifMsg2,
  gifInstallSetsAddWizard,
  gifIssuedCreditNotes,
  gifIssuedInvoices,
  gifVATUsagesOut,
  gifIoTDataDocForm,
  gifLoanSchedules,
  gifLoanSchedules2,
  gifLoanSchedules3,
  gifLogStorePositions,
  gifLogStorePositions2,
  girDocuments,
  gifIssuedOffers,
  gifIssuedOrders,
  gifReceivedOrders,
  gifSupplierPriceListDlg,
  gifPLMCooperationsMIWiz,
  gifPLMCooperationsMIWiz2,
  gifPLMGenesis,
  gifPLMMaterialDistributionsWiz,
  gifPLMMaterialDistributionsWiz2,
  gifPLMMaterialOutgoingWiz,
  gifPLMMaterialOutgoingWiz2,
  gifPLMOfflineOperationsRoutineDialog,
  gifPLMReservationWiz,
  gifPLMReservationWiz2,
  girPLMBeforeRoutines,
  girPLMOperations,
  girPLMRelativeWSIs,
  gifPMChangeStateDialog,
  gifProcessManagementDocForm,
  gifApprovedSuppliers,
  gifApprovedSuppliers2,
  gifApprovingAreas,
  gifApprovingAreas2,
  gifApprSuppAddFromDocWizard,
  gifApprSuppAddFromFirmsWizard,
  gifApprSuppAddFromSCWizard,
  gifApprSuppApprove,
  gifApprSuppApprove2,
  gifServiceDispatching,
  gifServiceDispatching2,
  gifServiceDispatching3,
  gifServiceDispatching4,
  gifServiceDispatching5,
  gifServiceDispatching6,
  gifServiceDispatching7,
  gifServiceDispatching8,
  gifServiceDispatching9,
  gifServiceDispatching10,
  gifServiceDispatching11,
  gifServiceDispatching12,
  gifServicedObjects,
  gifServicedObjects2,
  gifServiceDocuments,
  gifServiceDocuments2,
  gifServiceDocuments3,
  gifServiceGroupInvDialog,
  gifServiceGroupInvDialog2,
  gifServiceGroupInvDialog3,
  gifServiceMaterialDelivery,
  gifServiceMaterialDelivery2,
  gifServiceMaterialDelivery3,
  gifServiceOperations,
  gifActionPriceLists,
  gifPriceLists,
  gifStoreFlowsDocForm,
  gifStoreSubCards,
  gifStoreSubCardsDocForm,
  gifBillOfDeliveries,
  gifBillOfDeliveries2,
  gifMainInvProtocols,
  gifMainInvProtocols2,
  gifMainInvProtocols3,
  gifOutgoingTransfers,
  gifPartialInvProtocols,
  gifReceiptCards,
  gifRefundedBillOfDeliveries,
  gifStoreClosing,
  gifStoreClosing2,
  gifTaskRelationsDocForm,
  gifHolidaysSchedulesFrameForm,
  gifCalcCharts,
  gifDynSite,
  gifLogStorePositionDlg,
  girRevisions,
  giSiteRollForms,
  girStoreClosingsCheckFrame,
  gifStoreClosingCheckResultDlg,
  gifPOSSummaredDocumentNegativePackagingCheckResultDlg,
  gifGeneralReceivedOrders,
  gifGeneralIssuedOrders,
  gifSCMDocumentCoverage,
  gifPRFLogs_grdList,
  gifUserParamGroups_grdParameters};
constexpr Integer cGridIdentificatorCount = 124;

struct TPmGridIdentification {
  cGridIdentificator GridIdentificator;
  TGUID GridID;
  TGUID BOCLSID;  // null for a grid that shows no business objects
  String Name;
};
const TPmGridIdentification& GridIdentification(cGridIdentificator AGrid);

// A document class and the class whose system states apply to it.
struct TPmDocumentStateClass {
  TGUID CLSID;
  String Caption;
  TGUID StateCLSID;
};
constexpr Integer cDocumentClassCount = 23;
const TPmDocumentStateClass& DocumentClass(Integer AIndex);

// A class with system states and how the states act in it.
struct TPmStateClass {
  TGUID CLSID;
  String Caption;
  String Description;
};
constexpr Integer cStateClassCount = 7;
const TPmStateClass& StateClass(Integer AIndex);

struct recAssetCardHistFields {
  Integer FieldCode;
  String FieldName;
  String FieldLabel;
  TPmDataType FieldDataType;
};
constexpr Integer cAssetCardHistFieldCount = 5;
const recAssetCardHistFields& AssetCardHistField(Integer AIndex);

// Declared for the agendas; nothing here implements or calls it.
struct IPmCreatedAt : IInterface {
  static constexpr TGUID IID = "{7CEB91D9-80B6-4D9B-8CEC-B9D443F432BE}"_guid;
  virtual void Reserved1() = 0;
  virtual void Reserved2() = 0;
};

// The texts and identities that the tables still lack (their data has not been supplied):
// empty elements of all arrays and names, and null GUIDs of the grid and class tables.
struct TPmClassTablesGaps {
  Integer EmptyTexts = 0;
  Integer NullGUIDs = 0;
};
TPmClassTablesGaps ClassTablesGaps();

// The unit's start and end. Building the localized tables for a localization the unit does
// not know fails an assertion.
void InitializeBusinessEnumerations();
void FinalizeBusinessEnumerations();
void BuildLocalizedClassTables(CFxLocalization::TKind AKind);
