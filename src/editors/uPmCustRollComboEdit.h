// The roll combo edit: picks a record of a code list (roll) by its code or another text field,
// by the suggestion list while typing, or through the roll form. The data text (the record
// IDs the bound field stores) is kept apart from the edit text (what the user sees and types);
// every change of one is validated against the roll and brings the other in line.
#pragma once

#include <vector>

#include "dynsql/Roll.Interfaces.h"
#include "editors/uNCLComboEdit.h"
#include "editors/uNCLPopupWindow.h"
#include "editors/uPmRollComboEditsProperties.h"

class TPmParameters;
class TTimer;
class TMenuItem;
class TCustomForm;
struct IPmProfiler;
struct IPmValidateRequest;

using TPmOnSetTextToEditEvent = TMethodPtr<void(TObject* Sender, const String& AText)>;
struct IPmOnSetTextToEditEventInjection : IInterface {
  static constexpr TGUID IID = "{5E0C3A71-2B9D-4C8E-A1F6-7D34B92E6A05}"_guid;
  virtual void SetOnSetTextToEditEvent(const TPmOnSetTextToEditEvent& AValue) = 0;
};

// What the edit asks of its suggestion list; the list's value is an IPmWhispererItem.
struct IPmRollComboEditPopup : IInterface {
  static constexpr TGUID IID = "{9A41E6C2-07D5-4B3F-8E2A-61C5D0B7F348}"_guid;
  // True when suggestions are shown.
  virtual bool UpdateWhisperer(const String& AText, const IPtr<IPmBusinessObject>& ADataObject) = 0;
  virtual void StartUpdateWhisperer() = 0;
  virtual void StopUpdateWhisperer() = 0;
};

// The count of suggestions a roll popup shows (the suggestion list implements it).
struct IPmWhispererPopupItems : IInterface {
  static constexpr TGUID IID = "{6B0E7C42-3A1D-4F95-9C28-E5D1A7B40F63}"_guid;
  virtual Integer WhispererItemCount() = 0;
};

// The calls into the frames layer above; it installs them at start-up. Without them there is
// no roll, the roll form is never shown (False), no edit sits on a site form and a text of
// several values has no tokens.
struct TPmRollComboEditHooks {
  // The roll of the context's roll provider; nil when the context has none.
  IPtr<IPmRoll> (*GetRoll)(const IPtr<IInterface>& AContext, const TGUID& AClassID, Integer AMask) = nullptr;
  bool (*ShowRollByClassID)(const IPtr<IInterface>& AContext, TCustomForm* AParentForm, const TGUID& AClassID,
                            TPmParameters* AParams, Integer AMask, const String& ACommand) = nullptr;
  bool (*IsControlOnSiteForm)(TControl* AControl) = nullptr;
  // Cuts the next token off a comma-separated text of several values (plain, or between
  // apostrophes with inner ones doubled); AText keeps the rest.
  String (*GetTokenFromMultiChoiceText)(String& AText) = nullptr;
  // Another suggestion list; without it the edit shows TPmRollComboEditPopup.
  TNCLPopupWindow* (*CreateRollPopup)(TComponent* AOwner) = nullptr;
};
void SetRollComboEditHooks(const TPmRollComboEditHooks& AHooks);
TPmRollComboEditHooks RollComboEditHooks();

bool IsOnSiteForm(TControl* AControl);

// The request's "_Rect": Left, Top, Right, Bottom as 32-bit little-endian integers.
TBytes RollRectBytes(const TRect& ARect);

// The tokens of a text of several values, up to the first blank one; a splitter that cuts
// nothing ends the list.
std::vector<String> MultiChoiceTokens(const String& AText);
// The text between apostrophes, inner ones doubled, when it holds "," or "'".
String QuoteMultiChoiceToken(const String& AText);

// The five extra properties.
struct TPmRollComboEditExtraProperties {
  String TextField;
  String ConnectedControlField;
  Integer Width = 0;
  Integer ConnectedControlLeft = 0;
  Integer ConnectedControlWidth = 0;
  bool operator==(const TPmRollComboEditExtraProperties&) const = default;
};
// The packed form "TextField;ConnectedField;Width;Left;ConnectedWidth"; parts that are no
// positive integer give 30, 0 and 0. Never raises.
TPmRollComboEditExtraProperties UnpackRollComboEditExtraProperties(const String& AProperties);
String PackRollComboEditExtraProperties(const TPmRollComboEditExtraProperties& AProperties);

using TEventRoll = TMethodPtr<void(TObject* Sender, const IPtr<IPmRoll>& ARoll)>;
using TEventValidate = TMethodPtr<void(TObject* Sender, bool AResult, TPmParameters* AParams, TPmValidate AType)>;
using TPmAdmitEvent = TMethodPtr<void(TObject* Sender, bool ARollValidationResult)>;
using TPmGetDataTextEvent = TMethodPtr<String(TObject* Sender, const String& ADataText)>;
using TPmGetControlForSizingEvent = TMethodPtr<TControl*()>;

constexpr UINT WM_ROLLVALIDATEANSWER = 1690;

class TPmCustRollComboEdit : public TImplements<TPmCustComboEdit, IPmRollComboEditExtraProperties> {
  PM_CLASS(TPmCustRollComboEdit, TPmCustComboEdit)
 public:
  explicit TPmCustRollComboEdit(TComponent* owner = nullptr);
  void BeforeDestruction() override;
  static void RegisterMessages();

  // --- Value ---
  String DataText();
  void SetDataText(const String& AValue);
  bool IsEmpty();
  IPtr<IPmRoll> Roll();
  void DropRoll();
  String TextField() const { return fTextField; }
  void SetTextField(const String& AValue);
  TStrings* Parameters() const { return fParameters; }
  void SetParameters(TStrings* AValue);
  TPmPrefillingMethod Prefilling() { return GetPrefilling(); }
  void SetPrefilling(TPmPrefillingMethod AValue) { fPrefilling = AValue; }
  TGUID ClassID() const { return fClassID; }
  bool MultiChoice() { return GetMultiChoice(); }
  bool Whisperer() const { return fWhisperer; }
  void SetWhisperer(bool AValue);
  bool InAsyncRequest() const { return fInAsyncRequest; }
  TControl* ConnectedControl() const { return fConnectedControl; }
  void SetConnectedControl(TControl* AValue);
  String ConnectedControlField() const { return fConnectedControlField; }
  void SetConnectedControlField(const String& AValue) { fConnectedControlField = AValue; }
  TControl* GetControlForSizing();
  // Read-only as asked, or because data protection hides TextField of the bound record.
  void SetReadOnly(bool AValue);
  bool ReadOnly() const { return TPmCustComboEdit::ReadOnly(); }

  bool RollValidate(TPmValidate AType);
  bool ValidateWithAlert(const String& AFieldDescription, const String& AWholeText);
  void Prefill();
  bool ValidateByRoll();
  void ClearByUser();
  void OpenForDetails();
  String LookUpText(const String& AFieldName);
  bool CorrectDataText();
  void AdmitChange(bool AResult);

  // --- Extra properties ---
  void GetExtraProperties(String& ATextField, String& AConnectedControlField, Integer& AWidth,
                          Integer& AConnectedControlLeft, Integer& AConnectedControlWidth);
  void SetExtraProperties(const String& ATextField, const String& AConnectedControlField, Integer AWidth,
                          Integer AConnectedControlLeft, Integer AConnectedControlWidth);
  void GetDefaultExtraProperties(String& ATextField, String& AConnectedControlField, Integer& AWidth,
                                 Integer& AConnectedControlLeft, Integer& AConnectedControlWidth);
  void RevertToDefaultExtraProperties();
  bool IsExtraPropertiesSet() override;
  String GetPackedExtraProperties() override;
  void SetPackedExtraProperties(const String& AProperties) override;

  // IInterface: the edit is owned, not counted.
  HRESULT QueryInterface(const TGUID& iid, void** obj) override { return TPmCustComboEdit::QueryInterface(iid, obj); }
  Integer _AddRef() override { return -1; }
  Integer _Release() override { return -1; }

  TEventRoll OnAfterLoadRoll;
  TEventValidate OnAfterValidate;
  TEventValidate OnBeforeValidate;
  TPmAdmitEvent OnAdmit;
  TPmGetDataTextEvent OnGetDataText;
  TPmGetControlForSizingEvent OnGetControlForSizing;

 protected:
  // --- New virtual operations, in order ---
  virtual void CheckClassID();
  virtual void SetRequestParams(TPmParameters* AParams, TPmValidate AType);
  virtual bool PrepareWhispererParams(TPmParameters*, TPmValidate) { return false; }
  virtual void FillRequestParams(TPmParameters* AParams, const String& AID, const String& AText, TPmValidate AType);
  virtual void ApplyValidationResult(TPmParameters* AParams);
  virtual void DoAfterValidate(bool AResult, TPmParameters* AParams, TPmValidate AType);
  virtual void DoBeforeValidate(bool AResult, TPmParameters* AParams, TPmValidate AType);
  virtual TPmPrefillingMethod GetPrefilling() { return fPrefilling; }
  virtual bool GetMultiChoice() { return fMultiChoice; }
  virtual bool GetForcedField() { return fForcedField; }
  virtual bool IsAdmittedByValidation() { return false; }
  virtual bool ShowRollForValidation(TPmParameters* AParams);

  // --- Hooks of the base classes ---
  bool SetDataTextValue(const String& AValue, bool AForce) override;
  bool FindFirst(const String& AText) override;
  void TextEntered() override;
  void SetEditTextKeepPrevious(const String& AText) override;
  void ClearValue() override;
  String GetCompletionText(const String& AText, Integer ACaret, Integer& AStart, Integer& ALength,
                           bool& AComplete) override;
  bool IsCompletionDelegated() override { return !GetMultiChoice(); }
  void DelegatedComplete() override;
  bool LookUpFoundID(const String& AID, bool AForce) override;
  void DataFieldChanged() override;
  void DataChange() override;
  void UpdateFieldData() override;
  void ButtonClick() override;
  void TogglePopup() override {}
  void SetInnerReadOnly(bool Value) override;
  bool Accessible() const override;
  TNCLPopupWindow* CreatePopupWindow() override;
  bool CanAcceptPopupValue() override { return true; }
  void AcceptPopupValue() override;
  bool AcceptOnFocusLoss() override { return true; }
  bool IsPopupUpdatePending() override;
  void DoExitEdit() override;
  void Change() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(Char& key) override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;

  void LoadRoll(const TGUID& AClassID, Integer AMask);
  void SetSecurityMask(Integer AMask);
  void UpdateConnectedControl(bool AClear);
  void WriteDataTextToField();
  void AfterValidate(TPmValidate AType, TPmParameters* AParams, bool AResult);
  bool FindFirstPart(const String& AText);
  bool FindFirstMulti(const String& AText);

  // --- Whisperer ---
  void ConfigureWhisperer();
  void StartWhisperer();
  void StopWhisperer();
  void ProcessChangeTimer(TObject* Sender);
  void RefreshWhisperer();
  IPtr<IPmBusinessObject> CurrentDataObject();
  void BuildPopupMenu();
  void UpdateButtonHint();

  IPtr<IPmRoll> fRoll;
  Integer fSecurityMask = 0;
  String fTextField;
  TStrings* fParameters = nullptr;
  TControl* fConnectedControl = nullptr;
  String fConnectedControlField;
  bool fChangeAdmited = false;
  bool fDisableAdmiting = false;
  String fDataText;
  bool fMultiChoice = false;
  TPmPrefillingMethod fPrefilling{};
  bool fForcedField = false;
  TGUID fClassID{};
  bool fInAsyncRequest = false;
  bool fDoSetParamsEvent = false;
  TPmValidate fHackType = vkFindExact;
  String fDataTextForActualConnectedControlText;
  String fActualConnectedControlText;
  bool fCorrectingDataText = false;
  bool fFindExactDenied = false;
  bool fCuttingDataText = false;
  bool fDisableRollPopupMenu = false;
  bool fIsDefaultsFilled = false;
  TPmRollComboEditExtraProperties fDefaults;
  String fTempText;
  bool fTextChanging = false;
  bool fDataTextChanged = false;
  bool fWhisperer = true;
  TTimer* fChangeTimer = nullptr;
  IPtr<IPmProfiler> fProfiler;
  bool fProfilerTaken = false;

 private:
  IPtr<IPmRollComboEditPopup> PopupIntf();
  void SetTextFromPopup(TObject* Sender, const String& AText);
  IPtr<IPmRoll> RollForPopup() { return Roll(); }
  void MenuCopy(TObject*);
  void MenuSelectAll(TObject*);
  void MenuDisplaySettings(TObject*);
  void MenuDefaults(TObject*) { RevertToDefaultExtraProperties(); }
  void MenuDetails(TObject*) { OpenForDetails(); }
  void MenuClear(TObject*) { ClearByUser(); }
  void MenuPopup(TObject*);
  void WMCutPaste(TMessage& msg);
  void EMReplaceSel(TMessage& msg);
  void EMSetReadOnly(TMessage& msg);
  void WMContextMenu(TMessage& msg);
  void WMValidateAnswer(TMessage& msg);
};

// The display-settings dialog of the host, created through the global object factory.
void ExecuteDisplaySettingsDialog(const IPtr<IInterface>& AContext, TPmCustRollComboEdit* AEdit);
// What the host's display-settings dialog implements.
struct IPmRollComboEditDisplaySettings : IInterface {
  static constexpr TGUID IID = "{E574ED1F-A4A4-41B8-808A-EFC8D70B8997}"_guid;
  virtual void Execute(const IPtr<IInterface>& AContext, TPmCustRollComboEdit* AEdit) = 0;
};
constexpr TGUID CLSID_RollComboEditDisplaySettings = "{AD9E9D2C-95BB-44B7-A272-FB1529A6EB20}"_guid;

void InitializePmCustRollComboEdit();
void FinalizePmCustRollComboEdit();
