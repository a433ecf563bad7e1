// The typed columns of the multi-column grid: boolean, date, numeric time, look-up and the
// roll columns.
#pragma once

#include "multigrid/uPmMultiGrid.h"

class TPmExchangeWaitWinBoard;

// ---------------------------------------------------------------------------------------------
// Typed columns: boolean, date, numeric time and look-up.

class TNCLPopupCalendar;

extern const Char* const rsBooleanNo;        // "Ne"
extern const Char* const rsBooleanYes;       // "Ano"
extern const Char* const EmptyDateText;      // what the date mask shows with nothing typed
extern const Char* const rsDurationOutOfRange;  // minutes or seconds above 59

// A Boolean field through the pick list "Ne", "Ano".
class TPmMultiGridBooleanColumn : public TPmMultiGridCustomColumn {
  PM_CLASS(TPmMultiGridBooleanColumn, TPmMultiGridCustomColumn)
 public:
  explicit TPmMultiGridBooleanColumn(TComponent* AOwner = nullptr);
  String GetText() override;
  void SetText(const String& Value) override;
};

// A date, optionally with the time of day shown; the editor's button opens a calendar.
class TPmMultiGridDateColumn : public TPmMultiGridCustomColumn {
  PM_CLASS(TPmMultiGridDateColumn, TPmMultiGridCustomColumn)
 public:
  explicit TPmMultiGridDateColumn(TComponent* AOwner = nullptr);
  void BeforeDestruction() override;
  static void RegisterMessages();

  String GetText() override;
  void SetText(const String& Value) override;
  void EditorExit() override;
  void UserAction() override;
  void AfterSetInplaceEdit() override;

  bool ShowTime() const { return fShowTime; }
  void SetShowTime(bool Value) { fShowTime = Value; }
  bool PopupVisible() const { return fPopupVisible; }
  void SetPopupVisible(bool Value) { fPopupVisible = Value; }
  // The calendar, made on first use; the grid owns it.
  TNCLPopupCalendar* PopupWindow();
  bool HasPopupWindow() const { return fPopup != nullptr; }
  void DropDown();
  void CloseUp(bool Accept);
  // Stores the date while the field is being edited; the time of day stays with ShowTime.
  void ApplyDate(TDateTime Value);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void CMCancelMode(TMessage& Message);
  // A typed year of one or two digits put into the century window of the format settings.
  String WindowedDateText(const String& AText);
  bool fShowTime = false;
  bool fPopupVisible = false;
  TNCLPopupCalendar* fPopup = nullptr;
};

// A duration in seconds shown and typed as hours:minutes:seconds.
class TPmMultiGridNumericTimeColumn : public TPmMultiGridCustomColumn {
  PM_CLASS(TPmMultiGridNumericTimeColumn, TPmMultiGridCustomColumn)
 public:
  static constexpr const Char* DefaultMask = u"99\\:99\\:99\\,99;1;0";
  static constexpr const Char* WholeSecondsMask = u"99\\:99\\:99;1;0";
  using TPmMultiGridCustomColumn::TPmMultiGridCustomColumn;
  String GetText() override;
  void SetText(const String& Value) override;
  String GetEditMask() override;
  const String& EditMask() const { return fMask; }
  void SetEditMask(const String& Value) { fMask = Value; }

 private:
  String fMask;
};

class TPmMultiGridLookupColumn;
using TPmMultiGridLookupColumnEvent = TMethodPtr<void(TPmMultiGridLookupColumn* Sender)>;

// Shows the caption of the stored value from lines "caption=value".
class TPmMultiGridLookupColumn : public TPmMultiGridCustomColumn {
  PM_CLASS(TPmMultiGridLookupColumn, TPmMultiGridCustomColumn)
 public:
  explicit TPmMultiGridLookupColumn(TComponent* AOwner = nullptr);
  void BeforeDestruction() override;
  String GetText() override;
  void SetText(const String& Value) override;
  bool IsValidChar(Char InputChar) override;
  void AfterSetInplaceEdit() override;
  // Captions are typed, not the stored values: the field's size does not bound them.
  Integer GetEditLimit() override { return 0; }

  // Made empty on first read; every change brings the pick list in line.
  TStrings* Values();
  void SetValues(TStrings* Value);
  bool TextFromField() const { return fTextFromField; }
  void SetTextFromField(bool Value) { fTextFromField = Value; }
  bool RefreshValuesInGetText() const { return fRefreshValuesInGetText; }
  void SetRefreshValuesInGetText(bool Value) { fRefreshValuesInGetText = Value; }
  void SyncPickList();
  TPmMultiGridLookupColumnEvent OnGetValues;

 protected:
  void Loaded() override;

 private:
  void ValuesChanged(TObject*) { SyncPickList(); }
  TStrings* FValues = nullptr;
  bool fTextFromField = false;
  bool fRefreshValuesInGetText = false;
};

void InitializeuPmMultiGridTypedColumns();
void FinalizeuPmMultiGridTypedColumns();

// ---------------------------------------------------------------------------------------------
// Roll columns: the field holds an object ID, the cell shows the object's text looked up in a
// roll; typed texts are validated against the roll, also with an answer that comes later.

class TPmParameters;
struct IPmRoll;
enum TPmValidate : uint8_t;

using TPmRollColumnContextEvent = TMethodPtr<IPtr<IPmContext>(TObject* Sender)>;
using TPmRollColumnRollEvent = TMethodPtr<void(TObject* Sender, const IPtr<IPmRoll>& ARoll)>;
using TPmRollColumnValidateEvent =
    TMethodPtr<void(TObject* Sender, bool AResult, TPmParameters* AParams, TPmValidate AType)>;

class TPmMultiGridCustomRollColumn : public TPmMultiGridCustomColumn {
  PM_CLASS(TPmMultiGridCustomRollColumn, TPmMultiGridCustomColumn)
 public:
  explicit TPmMultiGridCustomRollColumn(TComponent* AOwner = nullptr);
  void BeforeDestruction() override;
  static void RegisterMessages();

  void RefreshText() override;
  void LinkUpdateData(TObject* Sender) override;
  String GetText() override { return fText; }
  String GetDisplayText() override;
  bool CompleteText(String& AText) override;
  void SetText(const String& Value) override;
  bool IsReadOnlyForObject(IInterface* AObject) override;
  void UserAction() override;
  void AfterSetInplaceEdit() override;
  Integer GetEditLimit() override { return 0; }
  void SetParentComponent(TComponent* AGrid) override;

  virtual bool CheckClassID();
  virtual IPtr<IPmContext> GetContext();
  virtual String GetDataText() { return fDataText; }
  virtual void SetDataText(const String& Value);
  virtual void FillRollParams(TPmParameters* AParams, TPmValidate AType);
  virtual void ReadRollParams(TPmParameters* AParams);
  virtual bool GetForcedField() { return fForcedField; }
  virtual void DoBeforeValidate(bool AResult, TPmParameters* AParams, TPmValidate AType);
  virtual void DoAfterValidate(bool AResult, TPmParameters* AParams, TPmValidate AType);
  virtual void PostRollValue();

  // Raises 2501 while an answer is awaited.
  bool Validate(TPmValidate ATyp);
  void FinishValidate(TPmValidate AType, TPmParameters* AParams, bool AResult);
  bool CorrectDataText();
  void StoreDataText(bool ACorrect);
  void LookUpText();
  IPtr<IPmRoll> Roll();
  bool InAsyncRequest() const { return fInAsyncRequest; }

  String DataText() { return GetDataText(); }
  // The packed class ID; a text of another length than 26 is the null GUID.
  String ClassID() const;
  void SetClassID(const String& Value);
  Integer SecurityMask() const { return fSecurityMask; }
  void SetSecurityMask(Integer Value);
  bool ForcedField() { return GetForcedField(); }
  void SetForcedField(bool Value) { fForcedField = Value; }
  TStrings* Parameters() const { return fParameters; }
  void SetParameters(TStrings* Value);
  String TextField();
  void SetTextField(const String& Value) { fTextField = Value; }
  bool CallGetTextEvent() const { return fCallGetTextEvent; }
  void SetCallGetTextEvent(bool Value) { fCallGetTextEvent = Value; }

  TPmRollColumnRollEvent OnAfterLoadRoll;
  TPmRollColumnValidateEvent OnBeforeValidate, OnAfterValidate;
  TNotifyEvent OnCheckClassID;
  // The working context (the grid's, given by its form); without it there is no roll.
  TPmRollColumnContextEvent OnGetContext;

 protected:
  void LoadRoll();
  TGUID fClassID{};
  IPtr<IPmRoll> fRoll;
  bool fAllowRollInitParams = false;

 private:
  void WMValidateAnswer(TMessage& Message);
  // The roll's look-up under the null wait-window board; "*****" when protection refuses.
  void LookUpUnderNullBoard(TPmParameters* AParams);
  bool fInAsyncRequest = false;
  TPmValidate fAsyncType{};
  bool fForcedField = true;
  Integer fSecurityMask = 0;
  String fDataText;
  TStrings* fParameters = nullptr;
  String fTextField;
  String fText;
  bool fCorrectingDataText = false;
  // The last validation was refused by data protection.
  bool fValidationDenied = false;
  bool fIDSelectedFromRoll = false;
  TPmExchangeWaitWinBoard* fExchangeWaitWinBoard = nullptr;
  bool fCallGetTextEvent = false;
};

// The roll column a designer sets up with a class ID.
class TPmMultiGridRollColumn : public TPmMultiGridCustomRollColumn {
  PM_CLASS(TPmMultiGridRollColumn, TPmMultiGridCustomRollColumn)
 public:
  using TPmMultiGridCustomRollColumn::TPmMultiGridCustomRollColumn;
  void FillRollParams(TPmParameters* AParams, TPmValidate AType) override;
};

struct IPmBusinessFieldServices;

// The roll column whose roll class, security mask, forced flag and roll filter come from the
// business object's description of its field (over an object data set).
class TPmMultiGridObjectRollColumn : public TPmMultiGridCustomRollColumn {
  PM_CLASS(TPmMultiGridObjectRollColumn, TPmMultiGridCustomRollColumn)
 public:
  using TPmMultiGridCustomRollColumn::TPmMultiGridCustomRollColumn;
  bool CheckClassID() override;
  bool GetForcedField() override;
  void FillRollParams(TPmParameters* AParams, TPmValidate AType) override;
  void DoAfterValidate(bool AResult, TPmParameters* AParams, TPmValidate AType) override;
  void SetFieldName(const String& Value) override;
  void UpdateDataLink() override;
  // The class ID and mask of the field as the class's dummy object describes it; the null
  // GUID and 0 when any step finds nothing.
  void ResolveClassIDFromField();

 protected:
  void Loaded() override;

 private:
  // The current object's owner of the field and the field's code there.
  struct TFieldOwner {
    IPtr<IPmBusinessFieldServices> Services;
    Integer Code = 0;
  };
  bool GetFieldOwner(TFieldOwner& AOwner);
};

void InitializeuPmMultiGridRollColumn();
void FinalizeuPmMultiGridRollColumn();
