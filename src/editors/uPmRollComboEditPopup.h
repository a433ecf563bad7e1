// The suggestion list of the roll edits: a drop-down that asks its owner's roll for the items
// matching the typed text, shows them with a group header, a main and a second line and the
// searched words in bold, takes the edit's navigation keys and hands the chosen item back.
#pragma once

#include "appservices/iPmProfiler.h"
#include "dynsql/Roll.Interfaces.h"
#include "editors/uNCLListBox.h"
#include "editors/uNCLPopupWindow.h"
#include "editors/uPmCustRollComboEdit.h"

class TBitmap;

using TGetDataItemEvent = TMethodPtr<IPtr<IPmWhispererItem>(const String& AItemID)>;

class TPmPopupRollListBox : public TImplements<TNCLListBox, IPmProfilerProperty> {
  PM_CLASS(TPmPopupRollListBox, TNCLListBox)
 public:
  explicit TPmPopupRollListBox(TComponent* AOwner = nullptr);
  ~TPmPopupRollListBox() override;
  static void RegisterMessages();
  HRESULT QueryInterface(const TGUID& iid, void** obj) override { return TNCLListBox::QueryInterface(iid, obj); }
  Integer _AddRef() override { return -1; }
  Integer _Release() override { return -1; }

  // IPmProfilerProperty
  IPtr<IPmProfiler> GetProfiler() override;
  void SetProfiler(const IPtr<IPmProfiler>& AValue) override { fProfiler = AValue; }

  // Stores every entry's height in the window; the sum of the first AMaxCalculateItem ones.
  Integer MeasureItems(Integer AMaxCalculateItem);
  const String& FilterText() const { return fFilter; }
  void SetFilterText(const String& Value);
  bool IsLoading() const { return fIsLoading; }
  void SetIsLoading(bool Value);
  bool IsOnlyAutoCompleteDataSource() const { return fIsOnlyAutoCompleteDataSource; }
  void SetIsOnlyAutoCompleteDataSource(bool Value) { fIsOnlyAutoCompleteDataSource = Value; }
  TGetDataItemEvent OnGetDataItemEvent;
  // Text heights of "W" at the normal and the small size, measured once.
  Integer NormalTextHeight();
  Integer SmallTextHeight();
  // The filter's words as drawn: without diacritics, upper-cased, split at blanks.
  static std::vector<String> FilterWords(const String& AFilter);
  // The entry drawn on the canvas (the item canvas while the list paints).
  void DrawItemOn(TCanvas* ACanvas, Integer Index, const TRect& Rect, TOwnerDrawStates State);

 protected:
  void CreateParams(TCreateParams& params) override;

 private:
  void DoMeasureItem(TWinControl* Control, Integer Index, Integer& Height);
  void DoDrawItem(TWinControl* Control, Integer Index, const TRect& Rect, TOwnerDrawStates State);
  void WMMouseActivate(TMessage& msg);
  Integer MeasureText(Integer ASize);
  // One line in pieces, the filter words bold; x moves on by each piece.
  void DrawLine(TCanvas* ACanvas, const TRect& R, Integer& X, Integer Y, const String& ALine,
                const std::vector<String>& AWords);

  Integer fNormalHeightFont = -1;
  Integer fSmallHeightFont = -1;
  Integer fNormalFontSize = 10;
  Integer fSmallFontSize = 8;
  String fFilter;
  TBitmap* fFindImg = nullptr;
  bool fIsOnlyAutoCompleteDataSource = false;
  bool fIsLoading = false;
  IPtr<IPmProfiler> fProfiler;
};

class TPmRollComboEditPopup
    : public TImplements<TNCLPopupWindow, IPmRollComboEditPopup, IPmOnGetRollEventInjection,
                         IPmOnSetTextToEditEventInjection, IPmWhispererPopupItems> {
  PM_CLASS(TPmRollComboEditPopup, TNCLPopupWindow)
 public:
  explicit TPmRollComboEditPopup(TComponent* AOwner);
  void BeforeDestruction() override;
  HRESULT QueryInterface(const TGUID& iid, void** obj) override { return TNCLPopupWindow::QueryInterface(iid, obj); }
  Integer _AddRef() override { return -1; }
  Integer _Release() override { return -1; }

  // IPmRollComboEditPopup
  bool UpdateWhisperer(const String& AText, const IPtr<IPmBusinessObject>& ADataObject) override;
  void StartUpdateWhisperer() override;
  void StopUpdateWhisperer() override;
  void SetOnGetRollEvent(const TPmOnGetRollEvent& AValue) override { fOnGetRoll = AValue; }
  void SetOnSetTextToEditEvent(const TPmOnSetTextToEditEvent& AValue) override { fOnSetTextToEditEvent = AValue; }

  // The selected item; without a selection the item of the null object ID.
  IPtr<IInterface> GetValue() override;
  void SetValue(IInterface*) override {}
  void Show(TPoint AOrigin) override;
  Integer ItemCount() const;
  // IPmWhispererPopupItems
  Integer WhispererItemCount() override { return ItemCount(); }
  TPmPopupRollListBox* ListBox() const { return fControl; }
  // Items whose heights make the popup's height.
  static constexpr Integer DisplayCount = 6;

 protected:
  void KeyDown(Word& AKey, TShiftState AShift) override;
  void KeyPress(Char& AKey) override {}

 private:
  bool InternalUpdateWhisperer(const String& AText, const IPtr<IPmBusinessObject>& ADataObject);
  void ItemClick(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  IPtr<IPmWhispererItem> FindDataItem(const String& AItemID);
  IPtr<IPmRoll> Roll() { return fOnGetRoll ? fOnGetRoll() : nullptr; }
  IPtr<IPmProfiler> Profiler();

  TPmPopupRollListBox* fControl = nullptr;
  IPtr<IPmWhispererItems> fData;
  TPmOnGetRollEvent fOnGetRoll;
  bool fUpdatingWhisperer = false;
  String fActuallySearched;
  bool fUseActuallySearched = false;
  TPmOnSetTextToEditEvent fOnSetTextToEditEvent;
  IPtr<IPmProfiler> fProfiler;
};

void InitializeRollComboEditPopup();
void FinalizeRollComboEditPopup();
