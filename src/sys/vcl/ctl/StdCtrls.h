// The standard controls over the native classes: buttons, check boxes, radio buttons, group
// boxes, labels, edits and memos. What the window holds (text, check, selection) lives in the
// window record and survives RecreateWnd; what the framework adds lives in the object.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "sys/system/StringList.h"
#include "sys/vcl/ctl/CaretBlink.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/win/NativeClasses.h"

class TCustomImageList;

// --- Buttons ---

class TButtonControl : public TWinControl {
  PM_CLASS(TButtonControl, TWinControl)
 public:
  explicit TButtonControl(TComponent* owner = nullptr);
  bool WordWrap() const { return fWordWrap; }
  void SetWordWrap(bool value);

 protected:
  virtual bool GetChecked() const { return false; }
  virtual void SetChecked(bool) {}
  // While set, state changes made by code do not call Click.
  bool ClicksDisabled() const { return fClicksDisabled; }
  void SetClicksDisabled(bool value) { fClicksDisabled = value; }
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void ApplyCreatedStyle();

 private:
  bool fClicksDisabled = false;
  bool fWordWrap = false;
};

enum TButtonStyle { bsPushButton, bsCommandLink, bsSplitButton };
enum TImageAlignment { iaLeft, iaRight, iaTop, iaBottom, iaCenter };

// Space around a button's image (none by default).
class TImageMargins : public TMargins {
  PM_CLASS(TImageMargins, TMargins)
 public:
  TImageMargins() { Reset(0); }
};

struct BUTTON_SPLITINFO {
  UINT mask = 0;
  void* himlGlyph = nullptr;
  UINT uSplitStyle = 0;
  TSize size;
};
struct BUTTON_IMAGELIST {
  void* himl = nullptr;
  TRect margin;
  UINT uAlign = 0;
};

class TCustomButton : public TButtonControl {
  PM_CLASS(TCustomButton, TButtonControl)
 public:
  explicit TCustomButton(TComponent* owner = nullptr);
  ~TCustomButton() override;
  static void RegisterMessages();
  // The form's ModalResult takes the button's, then OnClick runs.
  void Click() override;

  bool Default() const { return fDefault; }
  void SetDefault(bool value);
  bool Cancel() const { return fCancel; }
  void SetCancel(bool value) { fCancel = value; }
  TModalResult ModalResult() const { return fModalResult; }
  void SetModalResult(TModalResult value) { fModalResult = value; }
  TButtonStyle Style() const { return fStyle; }
  void SetStyle(TButtonStyle value);
  TCustomImageList* Images() const { return fImages; }
  void SetImages(TCustomImageList* value);
  Integer ImageIndex() const { return fImageIndex; }
  void SetImageIndex(Integer value) { SetIndex(fImageIndex, value); }
  Integer PressedImageIndex() const { return fPressedImageIndex; }
  void SetPressedImageIndex(Integer value) { SetIndex(fPressedImageIndex, value); }
  Integer HotImageIndex() const { return fHotImageIndex; }
  void SetHotImageIndex(Integer value) { SetIndex(fHotImageIndex, value); }
  Integer DisabledImageIndex() const { return fDisabledImageIndex; }
  void SetDisabledImageIndex(Integer value) { SetIndex(fDisabledImageIndex, value); }
  Integer SelectedImageIndex() const { return fSelectedImageIndex; }
  void SetSelectedImageIndex(Integer value) { SetIndex(fSelectedImageIndex, value); }
  Integer StylusHotImageIndex() const { return fStylusHotImageIndex; }
  void SetStylusHotImageIndex(Integer value) { fStylusHotImageIndex = value; }
  TImageAlignment ImageAlignment() const { return fImageAlignment; }
  void SetImageAlignment(TImageAlignment value) {
    fImageAlignment = value;
    Invalidate();
  }
  TImageMargins* ImageMargins() const { return fImageMargins; }
  void SetImageMargins(TImageMargins* value) { fImageMargins->Assign(value); }
  bool ElevationRequired() const { return fElevationRequired; }
  void SetElevationRequired(bool value) { fElevationRequired = value; }
  // The split part of a split button was clicked (BCN_DROPDOWN).
  TNotifyEvent OnDropDownClick;
  const String& CommandLinkHint() const { return fCommandLinkHint; }
  void SetCommandLinkHint(const String& value) { fCommandLinkHint = value; }
  TComponent* DropDownMenu() const { return fDropDownMenu; }
  // A popup menu here opens when the split part is clicked.
  void SetDropDownMenu(TComponent* value);
  // The button that takes Enter now: the focused button, else the default one.
  bool Active() const { return fActive; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  // Sends BM_SETSTYLE when the window's default look changes.
  virtual void SetButtonStyle(bool isDefault);
  Cardinal NativeStyle(bool isDefault) const;
  void CNCommand(TMessage& msg);
  void CMDialogKey(TMessage& msg);
  void CMDialogChar(TMessage& msg);
  void CMFocusChanged(TMessage& msg);
  void BCMGetNoteLength(TMessage& msg);
  void BCMGetNote(TMessage& msg);
  void BCMGetSplitInfo(TMessage& msg);
  void BCMGetImageList(TMessage& msg);
  void CNNotify(TMessage& msg);
  virtual void DoDropDownClick();
  void CMMouseEnter(TMessage& msg);
  void CMMouseLeave(TMessage& msg);
  // The image for the state: disabled, pressed, hot, focused, else ImageIndex.
  Integer ShownImageIndex(bool pushed);
  // Draws the flat face on the paint DC, then the native class has the message.
  void PaintWindow(HDC dc) override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  bool fDefault = false;
  bool fCancel = false;
  bool fActive = false;
  TModalResult fModalResult = mrNone;
  TButtonStyle fStyle = bsPushButton;
  TCustomImageList* fImages = nullptr;
  Integer fImageIndex = -1, fPressedImageIndex = -1, fHotImageIndex = -1, fDisabledImageIndex = -1,
          fSelectedImageIndex = -1, fStylusHotImageIndex = -1;
  TImageAlignment fImageAlignment = iaLeft;
  TImageMargins* fImageMargins;
  bool fElevationRequired = false;
  String fCommandLinkHint;
  TComponent* fDropDownMenu = nullptr;
  bool fHot = false;
  void SetIndex(Integer& field, Integer value);
  void SetHot(TMessage& msg, bool hot);
};

class TButton : public TCustomButton {
  PM_CLASS(TButton, TCustomButton)
 public:
  explicit TButton(TComponent* owner = nullptr) : TCustomButton(owner) {}
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCustomCheckBox : public TButtonControl {
  PM_CLASS(TCustomCheckBox, TButtonControl)
 public:
  explicit TCustomCheckBox(TComponent* owner = nullptr);
  static void RegisterMessages();
  TCheckBoxState State() const { return fState; }
  void SetState(TCheckBoxState value);
  bool Checked() const { return fState == cbChecked; }
  void SetChecked(bool value) override { SetState(value ? cbChecked : cbUnchecked); }
  bool AllowGrayed() const { return fAllowGrayed; }
  void SetAllowGrayed(bool value) { fAllowGrayed = value; }
  TAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TAlignment value);
  // Unchecked -> grayed (when allowed) or checked; checked -> unchecked; grayed -> checked.
  virtual void Toggle();

 protected:
  bool GetChecked() const override { return Checked(); }
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void CNCommand(TMessage& msg);
  void BMSetCheck(TMessage& msg);
  void CMDialogChar(TMessage& msg);
  // Draws the flat face on the paint DC, then the native class has the message.
  void PaintWindow(HDC dc) override;

 private:
  TCheckBoxState fState = cbUnchecked;
  bool fAllowGrayed = false;
  TAlignment fAlignment = taRightJustify;
};

class TCheckBox : public TCustomCheckBox {
  PM_CLASS(TCheckBox, TCustomCheckBox)
 public:
  explicit TCheckBox(TComponent* owner = nullptr) : TCustomCheckBox(owner) {}
};

class TRadioButton : public TButtonControl {
  PM_CLASS(TRadioButton, TButtonControl)
 public:
  explicit TRadioButton(TComponent* owner = nullptr);
  static void RegisterMessages();
  bool Checked() const { return fChecked; }
  // Checking unchecks the radio buttons beside it (same parent), then clicks.
  void SetChecked(bool value) override;
  TAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TAlignment value);

 protected:
  bool GetChecked() const override { return fChecked; }
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void CNCommand(TMessage& msg);
  void CMDialogChar(TMessage& msg);
  // Draws the flat face on the paint DC, then the native class has the message.
  void PaintWindow(HDC dc) override;

 private:
  void TurnSiblingsOff();
  bool fChecked = false;
  TAlignment fAlignment = taRightJustify;
};

class TCustomGroupBox : public TCustomControl {
  PM_CLASS(TCustomGroupBox, TCustomControl)
 public:
  explicit TCustomGroupBox(TComponent* owner = nullptr);

 protected:
  void AdjustClientRect(TRect& rect) override;
  void Paint() override;
};

class TGroupBox : public TCustomGroupBox {
  PM_CLASS(TGroupBox, TCustomGroupBox)
 public:
  explicit TGroupBox(TComponent* owner = nullptr) : TCustomGroupBox(owner) {}
};

// --- Labels ---

struct TTypeInfo;
// The published type of TAlignment properties (labels, panels, check boxes).
const TTypeInfo* AlignmentTypeInfo();

enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TEllipsisPosition { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };

// A graphic control: its parent paints it; its accelerator focuses FocusControl.
class TCustomLabel : public TGraphicControl {
  PM_CLASS(TCustomLabel, TGraphicControl)
 public:
  explicit TCustomLabel(TComponent* owner = nullptr);
  static void RegisterMessages();
  void SetAutoSize(bool value) override;
  TAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TAlignment value);
  TTextLayout Layout() const { return fLayout; }
  void SetLayout(TTextLayout value);
  bool ShowAccelChar() const { return fShowAccelChar; }
  void SetShowAccelChar(bool value);
  bool WordWrap() const { return fWordWrap; }
  void SetWordWrap(bool value);
  bool Transparent() const { return !(fControlStyle & csOpaque); }
  void SetTransparent(bool value);
  TEllipsisPosition EllipsisPosition() const { return fEllipsisPosition; }
  void SetEllipsisPosition(TEllipsisPosition value);
  TWinControl* FocusControl() const { return fFocusControl; }
  void SetFocusControl(TWinControl* value);
  // Sizes the label to its text (AutoSize), keeping the edge its alignment holds.
  virtual void AdjustBounds();

 protected:
  virtual String GetLabelText();
  // Draws (or with DT_CALCRECT measures) the text with the label's flags.
  virtual void DoDrawText(TRect& rect, UINT flags);
  UINT DrawTextFlags() const;
  void Paint() override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  void CMTextChanged(TMessage& msg);
  void CMFontChanged(TMessage& msg);
  void CMDialogChar(TMessage& msg);

 private:
  TAlignment fAlignment = taLeftJustify;
  TTextLayout fLayout = tlTop;
  bool fShowAccelChar = true;
  bool fWordWrap = false;
  TEllipsisPosition fEllipsisPosition = epNone;
  TWinControl* fFocusControl = nullptr;
};

class TLabel : public TCustomLabel {
  PM_CLASS(TLabel, TCustomLabel)
 public:
  explicit TLabel(TComponent* owner = nullptr) : TCustomLabel(owner) {}
};

// Runs paint on a canvas over the control's paint DC (its own surface without one).
void PaintOnDc(TWinControl* control, HDC dc, const std::function<void(TCanvas*)>& paint);

// True when the text's accelerator ("&x", "&&" is none) is the key, ignoring case.
bool IsAccel(Word key, const String& text);

// --- Edits ---

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// A text as the edits, memos and lists measure and draw it. Shaping a run of combining marks
// costs the square of its length, though past a few on one base they add no width and draw
// over one another: a run keeps its first 16 marks. `buffer` holds the shortened text when
// one is needed.
StringView Shaped(StringView text, String& buffer);

// Where a selection `length` long from `start` ends, for EM_SETSEL: a length past the text
// selects to its end, and so does a negative one reaching before the text (-1, the text's
// end), as the message reads a negative end.
Integer SelectionEnd(Integer start, Integer length);

// A single-line native edit's text as the layer lays it out and draws it, for the edit
// controls and a combo box's edit part alike; measured in `font`.
class TEditLineView {
 public:
  TEditLineView(HWND wnd, const LOGFONTW& font, TAlignment alignment = taLeftJustify);
  bool Valid() const { return fValid; }
  // The caret's place (client coordinates, a pixel wide) and the character nearest x.
  TRect CaretRect() const;
  Integer CharFromPos(Integer x) const;
  // Moves the first shown character as little as keeps the caret in view; true when it moved.
  bool ScrollCaret();
  // The text and its selection band (while focused or kept), then the caret when asked for.
  void Paint(TCanvas* canvas, bool focused, bool caret) const;

 private:
  // Where the first shown character starts (the alignment while the text fits).
  Integer Left() const;
  HWND fWnd;
  LOGFONTW fFont;
  TAlignment fAlignment;
  TNativeState n;
  String fShown;  // password characters in place of the text
  TRect fFormat;
  bool fValid = false;
};


class TCustomEdit : public TWinControl {
  PM_CLASS(TCustomEdit, TWinControl)
 public:
  explicit TCustomEdit(TComponent* owner = nullptr);
  static void RegisterMessages();

  Integer MaxLength() const { return fMaxLength; }
  void SetMaxLength(Integer value);
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool value);
  bool Modified();
  void SetModified(bool value);
  bool AutoSelect() const { return fAutoSelect; }
  void SetAutoSelect(bool value) { fAutoSelect = value; }
  TEditCharCase CharCase() const { return fCharCase; }
  void SetCharCase(TEditCharCase value);
  Char PasswordChar() const { return fPasswordChar; }
  void SetPasswordChar(Char value);
  const String& TextHint() const { return fTextHint; }
  void SetTextHint(const String& value);
  bool NumbersOnly() const { return fNumbersOnly; }
  void SetNumbersOnly(bool value);
  TAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TAlignment value);

  Integer SelStart();
  void SetSelStart(Integer value);
  Integer SelLength();
  void SetSelLength(Integer value);
  String SelText();
  void SetSelText(const String& value);
  void SelectAll();
  void ClearSelection() { Perform(WM_CLEAR); }
  void CopyToClipboard() { Perform(WM_COPY); }
  void CutToClipboard() { Perform(WM_CUT); }
  void PasteFromClipboard() { Perform(WM_PASTE); }
  void Undo() { Perform(WM_UNDO); }
  bool CanUndo() { return Perform(EM_CANUNDO) != 0; }
  void ClearUndo() { Perform(EM_EMPTYUNDOBUFFER); }
  void Clear() { SetText(String()); }

  // The caret's place as PaintWindow draws it (client coordinates, a pixel wide), whether or
  // not it is shown now; the first character (or memo line) shown; whether the blink is in
  // its drawn half.
  TRect CaretRect();
  Integer FirstVisible();
  bool CaretBlinkOn() const { return fBlink.On(); }

  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  virtual void Change();
  void CNCommand(TMessage& msg);
  void CMEnter(TMessage& msg);
  void CMTextChanged(TMessage& msg);
  // Without a window: clears the selection in the kept state.
  void WMClear(TMessage& msg);
  // Without a window: undoes, tells and empties the kept undo step.
  void WMUndo(TMessage& msg);
  // The control's PopupMenu when it has one, else the edit's own menu (StdCtrlsEditMenu.cpp).
  void WMContextMenu(TMessage& msg);
  // The character nearest a client point, measured as PaintWindow lays the text out.
  void EMCharFromPos(TMessage& msg);
  // Keeps the caret in view (the native class asks after every change and move) and shows
  // it at once, the blink starting over.
  void EMScrollCaret(TMessage& msg);
  void WMSetFocus(TMessage& msg);
  void WMKillFocus(TMessage& msg);
  void WMTimer(TMessage& msg);
  // Draws the flat face on the paint DC, then the native class has the message.
  void PaintWindow(HDC dc) override;
  void RestartBlink();
  bool CaretDrawn() { return fBlink.Drawn(Focused()); }
  bool fCreating = false;  // CreateWnd restores the text: no OnChange
  TCaretBlink fBlink;

 private:
  Integer fMaxLength = 0;
  bool fReadOnly = false;
  bool fAutoSelect = true;
  TEditCharCase fCharCase = ecNormal;
  Char fPasswordChar = 0;
  String fTextHint;
  bool fNumbersOnly = false;
  TAlignment fAlignment = taLeftJustify;
  bool fModified = false;
};

class TEdit : public TCustomEdit {
  PM_CLASS(TEdit, TCustomEdit)
 public:
  explicit TEdit(TComponent* owner = nullptr) : TCustomEdit(owner) {}
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TCustomMemo;

// The memo's lines over the window text (hard lines; with WordWrap the lines as shown), read
// and written alike.
class TMemoStrings : public TStrings {
  PM_CLASS(TMemoStrings, TStrings)
 public:
  explicit TMemoStrings(TCustomMemo* memo = nullptr) : fMemo(memo) {}
  void Insert(Integer index, const String& s) override;
  void Delete(Integer index) override;
  void Clear() override;
  void Exchange(Integer index1, Integer index2) override;
  void Move(Integer curIndex, Integer newIndex) override;

 protected:
  String Get(Integer index) const override;
  void Put(Integer index, const String& s) override;
  Integer GetCount() const override;
  String GetTextStr() const override;
  void SetTextStr(const String& text) override;

 private:
  TCustomMemo* fMemo;
};

class TCustomMemo : public TCustomEdit {
  PM_CLASS(TCustomMemo, TCustomEdit)
 public:
  explicit TCustomMemo(TComponent* owner = nullptr);
  ~TCustomMemo() override;
  void AfterConstruction() override;
  static void RegisterMessages();
  TStrings* Lines() const { return fLines; }
  void SetLines(TStrings* value) { fLines->Assign(value); }
  TScrollStyle ScrollBars() const { return fScrollBars; }
  void SetScrollBars(TScrollStyle value);
  bool WantReturns() const { return fWantReturns; }
  void SetWantReturns(bool value) { fWantReturns = value; }
  bool WantTabs() const { return fWantTabs; }
  void SetWantTabs(bool value) { fWantTabs = value; }
  bool WordWrap() const { return fWordWrap; }
  void SetWordWrap(bool value);
  // Without a window, the client area the window made now will have: its frame and scroll
  // bars, as CreateParams asks for them, off the bounds, so the lines read before the window
  // are the lines it shows.
  TRect GetClientRect() override;
  // The shown lines of a text: hard lines, broken at blanks to the client width when WordWrap.
  std::vector<String> ShownLines(const String& text);
  // The same as places in the text, with the empty line after a final line break.
  struct TShownLine {
    Integer Start = 0, Length = 0;
  };
  std::vector<TShownLine> LayoutLines(const String& text);
  const std::vector<TShownLine>& Layout(const String& text);  // the same, kept until the next call
  // The window's text as shown lines, read at the cost of the line: the layout stays while
  // the text and the layout's terms do.
  Integer ShownLineCount();
  String ShownLine(Integer index);
  // The same, false past the lines: a line read with its bounds checked at one layout's cost.
  bool TryShownLine(Integer index, String& line);
  // Where a shown line lies in the window's text: its characters, not the blanks a soft break
  // ends on nor the break; from the count on, the end of the text.
  TShownLine ShownLinePlace(Integer index);
  // Whether long lines break (else the text scrolls sideways); how far it is scrolled, in pixels.
  bool Wraps() const;
  Integer HorzOffset();
  // The shown line holding a text position.
  static Integer LineOf(const std::vector<TShownLine>& lines, Integer pos);
  // The first text line's top and the number of whole lines the client shows.
  Integer LinesTop();
  Integer LinesShown();

 protected:
  void CreateParams(TCreateParams& params) override;
  void KeyPress(Char& key) override;
  void WMGetDlgCode(TMessage& msg);
  void EMCharFromPos(TMessage& msg);
  void EMScrollCaret(TMessage& msg);
  void EMLineMessage(TMessage& msg);
  void EMMoveByLines(TMessage& msg);
  // The lines, page and widest line the native class sets the bars from (StdCtrlsMemoBars.cpp).
  void EMScrollMetrics(TMessage& msg);
  // The widest unwrapped line of the layout just made of `text`, in pixels (StdCtrlsMemoBars.cpp).
  Integer WidestLine(const String& text);
  void CMFontChanged(TMessage& msg);
  void PaintWindow(HDC dc) override;
  // Lays out the hard lines from `from` (a shown line's start) on, appending them; stops after
  // the line whose break ends past `until`, or at a shown line's start that `converged`
  // accepts, and answers where the next one starts (-1: at the end).
  Integer LayoutHardLines(const String& text, Integer from, Integer until, bool wrap, Integer width,
                          std::vector<TShownLine>& out, const std::function<bool(Integer)>& converged = {});

 private:
  // The layout of the window's text (see ShownLine), with the count of its lines, the last
  // empty one left out, and the text laid out: the window's where it keeps it, else the kept copy.
  struct TCurrentLayout {
    const std::vector<TShownLine>& Lines;
    Integer Count;
    const String& Text;
  };
  TCurrentLayout CurrentLayout();
  // Layout, given what one look-up told of the window (null: the control has none).
  const std::vector<TShownLine>& LayoutOf(const String& text, const TWindowTextView* window);
  // Lays out again the shown lines from a few before `prefix` (the units before it are
  // unchanged) until the old layout is met again in the last `suffix` units, moved by `shift`.
  void Relayout(const String& text, Integer prefix, Integer suffix, Integer shift);
  // Lines [at, at + removed) of the layout gave way to `inserted` new ones: their widths follow.
  void SpliceWidths(const String& text, size_t at, size_t removed, size_t inserted);
  // What GetClientRect gives without a window, asked on every line read: worked out again only
  // when the styles (read again after a RecreateWnd only, since CreateParams copies the text),
  // the bounds or the screen's pixels per inch (which the metrics scale with) changed.
  struct TWindowlessFrame {
    bool Known = false;
    UInt64 ParamsChanges = 0;
    Cardinal Style = 0, ExStyle = 0;
    Integer Dpi = 0, Width = 0, Height = 0;
    TRect Client;
  } fWindowlessFrame;
  [[gnu::noinline]] TRect WorkOutWindowlessFrame(Integer dpi);
  TMemoStrings* fLines;
  // The last layout, so that a key in a long text lays out only the lines it changed.
  struct TLayoutCache {
    String Text;            // the text laid out, unless it is the window's (OfWindow)
    bool OfWindow = false;  // laid out from the window's text, where the window keeps it
    std::vector<TShownLine> Lines;
    bool Wrap = false;
    Integer Width = 0;
    LOGFONTW Font;
    const void* Measurer = nullptr;
    UInt64 Stamp = 0;  // the text's stamp the lines match (0: not known)
    // Unwrapped, once the widest line was asked: each line's width in pixels and how many
    // lines have each width (the widest is the last), kept for the lines an edit left alone.
    std::vector<Integer> Widths;
    std::map<Integer, Integer> WidthCounts;
  } fLayout;
  TScrollStyle fScrollBars = ssNone;
  bool fWantReturns = true;
  bool fWantTabs = false;
  bool fWordWrap = true;
};

class TMemo : public TCustomMemo {
  PM_CLASS(TMemo, TCustomMemo)
 public:
  explicit TMemo(TComponent* owner = nullptr) : TCustomMemo(owner) {}
};

void InitializeStdCtrls();
void FinalizeStdCtrls();

#include "sys/vcl/ctl/StdCtrlsLists.h"
