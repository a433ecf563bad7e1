// Roll columns of the multi-column grid: the field holds an object ID, the cell shows the
// object's text looked up in a roll; typed texts are validated against the roll, also with an
// answer that comes later.
#pragma once

#include "multigrid/uPmMultiGrid.h"
#include "multigrid/uPmMultiGridEditor.h"

class TPmParameters;
struct IPmRoll;
enum TPmValidate : uint8_t;

using TPmRollColumnContextEvent = TMethodPtr<IPtr<IPmContext>(TObject* Sender)>;
using TPmRollColumnRollEvent = TMethodPtr<void(TObject* Sender, const IPtr<IPmRoll>& ARoll)>;
using TPmRollColumnValidateEvent =
    TMethodPtr<void(TObject* Sender, bool AResult, TPmParameters* AParams, TPmValidate AType)>;

class TPmMultiGridCustomRollColumn : public TPmMultiGridCustomColumn, public IPmInplaceRollColumn {
  PM_CLASS(TPmMultiGridCustomRollColumn, TPmMultiGridCustomColumn)
 public:
  // What the in-place editor asks for its suggestions.
  IPtr<IPmRoll> GetRoll() override { return Roll(); }
  void FillWhispererParams(TPmParameters* AParams) override;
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

void InitializeuPmMultiGridRollColumn();
void FinalizeuPmMultiGridRollColumn();
