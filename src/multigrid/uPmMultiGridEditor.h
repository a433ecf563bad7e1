// The multi-column grid's in-place editor: one buttoned edit laid over the current cell, in a
// plain, ellipsis, pick-list or data-list style, with the drop-down pick list, the typing
// checks of numeric and date cells and the debounced suggestions of roll cells.
#pragma once

#include "dynsql/Roll.Interfaces.h"
#include "editors/uPmCustRollComboEdit.h"
#include "editors/uPmEdit.h"
#include "multigrid/uPmMultiGrid.h"
#include "multigrid/uPmMultiGridTypedColumns.h"
#include "sys/vcl/ctl/DBCtrls.h"
#include "sys/vcl/ctl/StdCtrlsLists.h"

class TTimer;
class TPmParameters;

enum class TPmEditStyle { esSimple, esEllipsis, esPickList, esDataList };

// What the editor asks of a date column (the typed columns implement it).
class IPmInplaceDateColumn {
 public:
  virtual ~IPmInplaceDateColumn() = default;
  // The calendar is open; key-downs of its keys go to PopupKeyDown, characters to PopupKeyPress.
  virtual bool DatePopupVisible() = 0;
  virtual void DatePopupKeyDown(Word& Key, TShiftState Shift) = 0;
  virtual void DatePopupKeyPress(Char& Key) = 0;
  // Enter while the calendar is open: it closes, taking the day.
  virtual void DatePopupAccept() = 0;
  virtual void ApplyDate(TDateTime ADate) = 0;
};

// What the editor asks of a roll column (the typed columns implement it).
class IPmInplaceRollColumn {
 public:
  virtual ~IPmInplaceRollColumn() = default;
  // Nil when the column has no roll.
  virtual IPtr<IPmRoll> GetRoll() = 0;
  // The filter of a part search for the suggestions (with "_TextField").
  virtual void FillWhispererParams(TPmParameters* AParams) = 0;
};

class TPmInplaceEdit;

// The drop-down pick list: a top-level list that searches its items while the user types.
class TPmPopupListbox : public TCustomListBox {
  PM_CLASS(TPmPopupListbox, TCustomListBox)
 public:
  explicit TPmPopupListbox(TComponent* AOwner = nullptr);
  const String& SearchText() const { return FSearchText; }
  void KeyPress(Char& Key) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  String FSearchText;
  Cardinal FSearchTickCount = 0;
};

class TPmInplaceEdit : public TNCLEdit {
  PM_CLASS(TPmInplaceEdit, TNCLEdit)
 public:
  explicit TPmInplaceEdit(TComponent* AOwner = nullptr);
  void BeforeDestruction() override;
  static void RegisterMessages();

  void SetGrid(TPmMultiGrid* AGrid) { FGrid = AGrid; }
  TPmMultiGrid* Grid() const { return FGrid; }
  // Every programmatic text change: no completion runs.
  void InitValue(const String& Value);
  void UpdateLoc(const TRect& Loc) { InternalMove(Loc, false); }
  void Move(const TRect& Loc);
  void Hide();
  void Invalidate() override;
  bool PosEqual(const TRect& Rect);
  bool IsVisible();
  void SetFocus() override;
  void Deselect();
  void SetShowCaret();
  void SetHideCaret();
  void ResetColors(bool AUseTransparent);
  virtual void UpdateContents();

  TPmEditStyle EditStyle() const { return FEditStyle; }
  void SetEditStyle(TPmEditStyle Value);
  Byte DecimalPlaces() const { return fDecimalPlaces; }
  // The calendar of the current date column is open (its own flag or the column's).
  bool DatePopupVisible() { return fDatePopupVisible || (DateColumn() && DateColumn()->DatePopupVisible()); }
  void SetDatePopupVisible(bool Value) { fDatePopupVisible = Value; }
  bool ListVisible() const { return FListVisible; }
  TPmPopupListbox* PickList() const { return FPickList; }
  TPopupDataList* DataList() const { return FDataList; }
  TWinControl* ActiveList() const { return FActiveList; }
  TTimer* ChangeTimer() const { return fChangeTimer; }

  void DropList();
  void CloseList(bool Accept);
  bool IsPopupVisible() override;
  void DropDown(bool ADisableEdit) override;
  void CloseUp(bool Accept) override;
  // The numeric check of a typed character (only while decimals are set).
  bool IsValidChar(Char Key);
  // Items of the visible roll popup; 0 when none shows.
  Integer GetWhispererItemCount();
  void ProcessChangeTimer(TObject* Sender);
  bool IsRollColumn();
  // The grid hands the edit's change notification here (it is not reflected).
  void TextChanged() { Change(); }

 protected:
  void WndProc(TMessage& Message) override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  bool EditCanModify() override;
  TNCLPopupWindow* CreatePopupWindow() override;
  bool CanAcceptPopupValue() override { return true; }
  void AcceptPopupValue() override;
  void BeforePaste() override { CheckModify(); }
  void BeforeCut() override { CheckModify(); }
  void BeforeUndo() override { CheckModify(); }
  void BeforeClear() override { CheckModify(); }
  void TogglePopup() override;
  void Change() override;
  void DblClick() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void WMSetFocus(TMessage& Message);
  void WMKillFocus(TMessage& Message);
  void WMLButtonUp(TMessage& Message);
  void WMGetDlgCode(TMessage& Message);
  void WMClipboard(TMessage& Message);
  void CMShowingChanged(TMessage& Message) {}
  void CMWantSpecialKey(TMessage& Message);
  void CMChildKey(TMessage& Message);

  IPtr<IPmProfiler> fProfiler;
  TTimer* fChangeTimer = nullptr;

 private:
  void CheckModify();
  void InternalMove(const TRect& Loc, bool Redraw);
  void BoundsChanged();
  Byte GetDecimalPlaces(TPmMultiGridCustomColumn* AColumn);
  void ListMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  void DoDropDownKeys(Word& Key, TShiftState Shift);
  bool DateKeyDown(Word& Key, TShiftState Shift);
  bool PassKeyToGrid(Word& Key, TShiftState Shift);
  bool DateKeyPress(Char& Key);
  IPmInplaceDateColumn* DateColumn();
  IPmInplaceRollColumn* RollColumn();
  void RemoveCharMessage();
  void SetTextFromPopup(TObject* Sender, const String& AText);
  void WhispererTextChanged();
  void ConfigureWhisperer();
  void RestartChangeTimer();
  void StopChangeTimer();
  void RefillWhisperer(bool AAcceptSingle);
  void ApplyWhispererItem(const IPtr<IPmWhispererItem>& AItem);
  void ClearWhisperer();
  IPtr<IPmBusinessObject> DataObject();
  IPtr<IPmRoll> CurrentRoll();
  // The column's date, or now for an empty one; raises the conversion error.
  TDateTime CFxMonthCalendarNvl(const String& AText);
  void NoChange(TObject*) {}
  // The grid's own date column, seen through the date questions.
  class TDateColumnAdapter : public IPmInplaceDateColumn {
   public:
    TPmMultiGridDateColumn* Column = nullptr;
    bool DatePopupVisible() override { return Column->PopupVisible(); }
    void DatePopupKeyDown(Word& Key, TShiftState Shift) override;
    void DatePopupKeyPress(Char& Key) override;
    void DatePopupAccept() override;
    void ApplyDate(TDateTime ADate) override { Column->ApplyDate(ADate); }
  };
  TDateColumnAdapter fDateAdapter;
  // The grid's own roll columns, seen through the roll questions.
  class TRollColumnAdapter : public IPmInplaceRollColumn {
   public:
    TPmMultiGridCustomRollColumn* Column = nullptr;
    IPtr<IPmRoll> GetRoll() override { return Column->Roll(); }
    void FillWhispererParams(TPmParameters* AParams) override { Column->FillRollParams(AParams, vkFindPart); }
  };
  TRollColumnAdapter fRollAdapter;

  String FLastText;
  TPmMultiGrid* FGrid = nullptr;
  Word FKey = 0;
  bool fBlock = false;
  TPopupDataList* FDataList = nullptr;
  TPmPopupListbox* FPickList = nullptr;
  TWinControl* FActiveList = nullptr;
  TDataSource* FLookupSource = nullptr;
  TPmEditStyle FEditStyle = TPmEditStyle::esSimple;
  bool FListVisible = false;
  Byte fDecimalPlaces = 0;
  bool fWasCtrlSpace = false;
  bool FFormatting = false;
  bool fDatePopupVisible = false;
  TFormatSettings fFS;
  bool fIsFocusing = true;
};

// Under a custom style the editor draws no frame of its own.
class TPmInplaceEditStyleHook : public TNCLCustEditStyleHook {
  PM_CLASS(TPmInplaceEditStyleHook, TNCLCustEditStyleHook)
 protected:
  void PaintNC(TCanvas*) override {}
};

void InitializeuPmMultiGridEditor();
void FinalizeuPmMultiGridEditor();
