// List boxes and combo boxes over the native "LISTBOX" and "COMBOBOX". Items, selection and
// item data live in the window (and survive RecreateWnd); while there is none, in the
// control's windowless state, which the next window takes. Included from StdCtrls.h.
#pragma once

#include "sys/system/StringList.h"
#include "sys/vcl/ctl/CaretBlink.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/win/NativeLists.h"

class TCustomListControl;

enum TOwnerDrawState : Cardinal {
  odSelected = 0x1,
  odDisabled = 0x4,
  odFocused = 0x10,
  odComboBoxEdit = 0x1000,
};
using TOwnerDrawStates = Cardinal;
using TDrawItemEvent = TMethodPtr<void(TWinControl*, Integer, const TRect&, TOwnerDrawStates)>;
using TMeasureItemEvent = TMethodPtr<void(TWinControl*, Integer, Integer&)>;

// The items of a list or combo box: the native items when there is a window, else the
// control's windowless ones.
class TListControlItems : public TStrings {
  PM_CLASS(TListControlItems, TStrings)
 public:
  explicit TListControlItems(TCustomListControl* owner = nullptr) : fOwner(owner) {}
  Integer Add(const String& s) override;
  void Insert(Integer index, const String& s) override;
  void Delete(Integer index) override;
  void Clear() override;
  Integer IndexOf(const String& s) const override;
  void AddStrings(TStrings* strings) override;
  using TStrings::AddStrings;

 protected:
  String Get(Integer index) const override;
  void Put(Integer index, const String& s) override;
  Integer GetCount() const override;
  TObject* GetObject(Integer index) const override;
  void PutObject(Integer index, TObject* obj) override;

 private:
  friend class TCustomListControl;
  TCustomListControl* fOwner;
};

// What list and combo boxes share: the items and their message set.
class TCustomListControl : public TWinControl {
  PM_CLASS(TCustomListControl, TWinControl)
 public:
  explicit TCustomListControl(TComponent* owner = nullptr);
  ~TCustomListControl() override;
  TStrings* Items() const { return fItems; }
  void SetItems(TStrings* value) { fItems->Assign(value); }
  virtual Integer ItemIndex();
  virtual void SetItemIndex(Integer value);
  bool Sorted() const { return fSorted; }
  void SetSorted(bool value);
  Integer ItemHeight();
  void SetItemHeight(Integer value);
  void Clear() { fItems->Clear(); }
  void AddItem(const String& s, TObject* obj) { fItems->AddObject(s, obj); }

  // The canvas of the item being drawn (in OnDrawItem and DrawItem only, else null).
  TCanvas* Canvas() const;

  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;
  TNotifyEvent OnChange;

 protected:
  friend class TListControlItems;
  // The native messages of the kind (LB_ or CB_) for the shared operations.
  struct TMsgSet {
    UINT Add, Insert, Delete, Reset, Count, GetCur, SetCur, GetText, GetTextLen, GetData, SetData, FindExact,
        SetItemHeight, GetItemHeight;
  };
  virtual const TMsgSet& Msgs() const = 0;
  // Whether the window takes many items in one message (LBM_ADDSTRINGS) at the places they
  // would take one by one.
  virtual bool AddsInBulk() const { return false; }
  // The state the items live in: the window's, or without one the control's windowless state.
  bool Live() const { return HandleAllocated(); }
  TNativeState& Pending() { return WindowlessState(); }
  // After the windowless items changed: what the control shows of them follows, as a
  // window's would.
  virtual void KeptItemsChanged() {}
  void CreateWnd() override;
  // Puts the selection kept before the first window on it.
  virtual void RestoreSelection(const TNativeState& pending);
  virtual void DrawItem(Integer index, const TRect& rect, TOwnerDrawStates state);
  virtual void MeasureItem(Integer index, Integer& height);
  void CNDrawItem(TMessage& msg);
  void CNMeasureItem(TMessage& msg);
  static void RegisterListControlMessages(TClass cls);
  TListControlItems* fItems;
  bool fSorted = false;
  Integer fItemHeight = 0;
};

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw };

class TCustomListBox : public TCustomListControl {
  PM_CLASS(TCustomListBox, TCustomListControl)
 public:
  explicit TCustomListBox(TComponent* owner = nullptr);
  static void RegisterMessages();
  Integer ItemIndex() override;
  void SetItemIndex(Integer value) override;
  TListBoxStyle Style() const { return fStyle; }
  void SetStyle(TListBoxStyle value);
  bool IntegralHeight() const { return fIntegralHeight; }
  void SetIntegralHeight(bool value);
  bool MultiSelect() const { return fMultiSelect; }
  void SetMultiSelect(bool value);
  bool ExtendedSelect() const { return fExtendedSelect; }
  void SetExtendedSelect(bool value);
  bool Selected(Integer index);
  // Raises EStringListError for an index outside the items.
  void SetSelected(Integer index, bool value);
  Integer SelCount();
  Integer TopIndex();
  void SetTopIndex(Integer value);
  // The width the items may take: a horizontal bar scrolls them while it outruns the client.
  Integer ScrollWidth() const { return fScrollWidth; }
  void SetScrollWidth(Integer value);
  // -1 when no item is there (with existing, -1 too below the last item).
  Integer ItemAtPos(TPoint pos, bool existing);
  TRect ItemRect(Integer index);
  void SelectAll();
  void ClearSelection();

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;

 protected:
  const TMsgSet& Msgs() const override;
  bool AddsInBulk() const override { return !fSorted && fStyle != lbOwnerDrawVariable; }
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void RestoreSelection(const TNativeState& pending) override;
  void CNCommand(TMessage& msg);
  // The items on the paint cycle's DC (the native list box draws nothing itself).
  void PaintWindow(HDC dc) override;

 private:
  void PaintItems(TCanvas* canvas);
  TListBoxStyle fStyle = lbStandard;
  Integer fScrollWidth = 0;
  bool fIntegralHeight = false;
  bool fMultiSelect = false;
  bool fExtendedSelect = true;
};

class TListBox : public TCustomListBox {
  PM_CLASS(TListBox, TCustomListBox)
 public:
  explicit TListBox(TComponent* owner = nullptr) : TCustomListBox(owner) {}
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TCustomComboBox : public TCustomListControl {
  PM_CLASS(TCustomComboBox, TCustomListControl)
 public:
  explicit TCustomComboBox(TComponent* owner = nullptr);
  static void RegisterMessages();
  TComboBoxStyle Style() const { return fStyle; }
  void SetStyle(TComboBoxStyle value);
  Integer ItemIndex() override;
  void SetItemIndex(Integer value) override;
  bool DroppedDown();
  void SetDroppedDown(bool value);
  Integer DropDownCount() const { return fDropDownCount; }
  void SetDropDownCount(Integer value);
  Integer MaxLength() const { return fMaxLength; }
  void SetMaxLength(Integer value);
  Integer SelStart();
  void SetSelStart(Integer value);
  Integer SelLength();
  void SetSelLength(Integer value);
  String SelText();
  void SetSelText(const String& value);
  void SelectAll();
  // Selects [start, end) of the edit part (end -1: to the text's end), at full width where
  // CB_SETEDITSEL carries 16-bit halves.
  void SetEditSel(Integer start, Integer end);
  bool AutoComplete() const { return fAutoComplete; }
  void SetAutoComplete(bool value) { fAutoComplete = value; }
  Cardinal AutoCompleteDelay() const { return fAutoCompleteDelay; }
  void SetAutoCompleteDelay(Cardinal value) { fAutoCompleteDelay = value; }
  bool AutoDropDown() const { return fAutoDropDown; }
  void SetAutoDropDown(bool value) { fAutoDropDown = value; }
  bool AutoCloseUp() const { return fAutoCloseUp; }
  void SetAutoCloseUp(bool value) { fAutoCloseUp = value; }
  // The child windows: the edit part (0 for the list styles) and the drop-down list.
  HWND EditHandle();
  HWND ListHandle();
  // Whether the edit part's caret is in its drawn half.
  bool CaretBlinkOn() const { return fBlink.On(); }

  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;

 protected:
  const TMsgSet& Msgs() const override;
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void KeyPress(Char& key) override;
  virtual void Change();
  virtual void Select();
  virtual void DropDown();
  virtual void CloseUp();
  void CNCommand(TMessage& msg);
  void WMSetText(TMessage& msg);
  void KeptItemsChanged() override;
  void CMCancelMode(TMessage& msg);
  void PaintWindow(HDC dc) override;
  // The face of the control (value, or the owner-drawn item at index, and the arrow) on a canvas.
  void PaintFace(TCanvas* canvas, Integer index, const String& value);
  // The drop-down list draws with the control's font and asks it for owner-drawn items.
  void CMFontChanged(TMessage& msg);
  void CMDrawListItem(TMessage& msg);
  void SendFont();
  // The edit part draws, measures and blinks as an edit does, with the box's font and focus.
  void CMEditPart(TMessage& msg);
  void PaintEditPart(HWND part, HDC given);
  // The edit part's own menu, as an edit has (StdCtrlsEditMenu.cpp); the list styles have none.
  void WMContextMenu(TMessage& msg);
  void WMSetFocus(TMessage& msg);
  void WMKillFocus(TMessage& msg);
  void CMMouseEnter(TMessage& msg);
  void CMMouseLeave(TMessage& msg);

 private:
  // The styles without an edit part, which show the chosen item or none.
  bool ListStyle() const { return fStyle == csDropDownList || fStyle == csOwnerDrawFixed || fStyle == csOwnerDrawVariable; }
  TCaretBlink fBlink;
  bool fMouseIn = false;  // the button's hot look
  TComboBoxStyle fStyle = csDropDown;
  Integer fDropDownCount = 8;
  Integer fMaxLength = 0;
  bool fAutoComplete = true;
  Cardinal fAutoCompleteDelay = 500;
  bool fAutoDropDown = false;
  bool fAutoCloseUp = false;
  String fFilter;
  UInt64 fLastTyped = 0;
  Char fTypedHalf = 0;  // a typed high surrogate the auto-completion waits to pair
};

class TComboBox : public TCustomComboBox {
  PM_CLASS(TComboBox, TCustomComboBox)
 public:
  explicit TComboBox(TComponent* owner = nullptr) : TCustomComboBox(owner) {}
};

void InitializeStdCtrlsLists();
void FinalizeStdCtrlsLists();
