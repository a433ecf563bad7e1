// Asking the same questions once per batch: the answers the user marks as applying to all are
// given again without asking, the errors of the batch are collected and listed at its end.
#pragma once

#include <vector>

#include "controls/uNCLMessageBox.h"
#include "sys/system/Guid.h"

class TPmPanel;
class TPmCheckBox;
class TPmLabel;
class TPmMemo;

struct TPmAutoConfirmationRec {
  Integer Result = 0;
  bool ApplyToAll = false;
  bool WarnAtEnd = false;
};

class TPmAutoConfirmationItem : public TObject {
  PM_CLASS(TPmAutoConfirmationItem, TObject)
 public:
  TPmAutoConfirmationItem() = default;
  TPmAutoConfirmationItem(const TGUID& AType, const String& AMessage) : FConfirmationType(AType), FConfirmationMessage(AMessage) {}
  TGUID FConfirmationType{};
  String FConfirmationMessage;
  TPmAutoConfirmationRec FAutoConfirmationRec;
};

class TPmAutoConfirmationMaster : public TObject {
  PM_CLASS(TPmAutoConfirmationMaster, TObject)
 public:
  explicit TPmAutoConfirmationMaster(bool AStarted = false);
  void BeforeDestruction() override;

  // Forgets the answers and errors; a wait window opens when both texts are given.
  void Start(const String& AWaitWinCaption, const String& AWaitWinText);
  // Forgets the answers (the errors stay for ShowResultDialog) and closes the wait window.
  void Stop();
  void Update();
  Integer ShowDialog(TCustomForm* AParentForm, const String& ACaption, const String& ADescription, Integer ADefault,
                     const TGUID& AType, TNotifyEvent AOnShowDialog = {});
  Integer ShowDialogUntyped(TCustomForm* AParentForm, const String& ACaption, const String& ADescription,
                            Integer ADefault, TNotifyEvent AOnShowDialog = {});
  void AddErrorMsg(const String& AMsg);
  // A known error's extended text (when not blank), else the message; prefixed by the object.
  void AddConvertedError(const Exception& E, const String& AObjectDesc);
  // A plain message without errors, else the result form listing them.
  void ShowResultDialog(TCustomForm* AParentForm, const String& ACaption, const String& AResultText);

  const std::vector<String>& ErrorMessages() const { return FErrorMsgList; }
  bool Started() const { return FStarted; }
  bool AllowWarnAtEnd() const { return FAllowWarnAtEnd; }
  void SetAllowWarnAtEnd(bool v) { FAllowWarnAtEnd = v; }
  bool WarnAtEnd() const { return FWarnAtEnd; }
  void SetWarnAtEnd(bool v) { FWarnAtEnd = v; }

 private:
  void ClearItems();
  std::vector<TPmAutoConfirmationItem*> FItems;
  bool FWait = false;
  bool FStarted = false;
  std::vector<String> FErrorMsgList;
  bool FAllowWarnAtEnd = false;
  bool FWarnAtEnd = false;
};

// The question with its "applies to all" and "warn at end" boxes.
class TPmConfirmationMessageForm : public TNCLMessageBoxForm {
  PM_CLASS(TPmConfirmationMessageForm, TNCLMessageBoxForm)
 public:
  TPmConfirmationMessageForm(const String& ACaption, const String& AText, Integer ADefault);
  Integer GetBottomPanelHeight() override;
  TPmCheckBox* CheckBoxAllInOne() const { return FCheckBoxAllInOne; }
  TPmCheckBox* CheckBoxWarnAtEnd() const { return FCheckBoxWarnAtEnd; }

 private:
  TPmPanel* FBottomControlsPanel = nullptr;
  TPmCheckBox* FCheckBoxAllInOne = nullptr;
  TPmCheckBox* FCheckBoxWarnAtEnd = nullptr;
};

// The batch's result with the list of its errors.
class TPmConfirmationResultMessageForm : public TNCLMessageBoxForm {
  PM_CLASS(TPmConfirmationResultMessageForm, TNCLMessageBoxForm)
 public:
  TPmConfirmationResultMessageForm();
  TPmLabel* ResultLabel() const { return FResultLabel; }
  TPmLabel* WarningsLabel() const { return FWarningsLabel; }
  TPmMemo* WarningsMemo() const { return FWarningsMemo; }

 private:
  TPmPanel* FControlsPanel = nullptr;
  TPmPanel* FMemoPanel = nullptr;
  TPmLabel* FResultLabel = nullptr;
  TPmLabel* FWarningsLabel = nullptr;
  TPmMemo* FWarningsMemo = nullptr;
};

// One question; with ARec its answer is taken from or written to the record (Cancel never is).
Integer ShowConfirmation(TCustomForm* AParentForm, const String& ACaption, const String& AText, Integer ADefault,
                         TPmAutoConfirmationRec* ARec, TNotifyEvent AOnShowDialog, bool AShowWarnAtEnd);
