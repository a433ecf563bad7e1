/*
 * Works on controls largely through what their runtime class publishes: a property is looked up by
 * name and written only where it exists, so one routine serves classes with no common member for
 * it. CFxCtrls::SetReadOnly does this for one control, and the group functions loop over it. Form
 * placement is split: SetFormPlacement gathers the window's state, FitFormPlacement computes from
 * plain values alone, and the result is written back. The measuring functions share
 * MeasureOnScreen, which lends a canvas the screen's device context.
 */
#include "editors/uCtlFunc.h"

#include "controls/iNCLDialogs.h"
#include "controls/iNCLFunc.h"
#include "controls/uVclPageControl.h"
#include "editors/uNCLComboBox.h"
#include "editors/uNCLGroupBox.h"
#include "editors/uPmComponentTreeView.h"
#include "editors/uPmPanel.h"
#include "editors/uPmSpeedButton.h"
#include "editors/uPmToolBar.h"
#include "sys/data/DB.h"
#include "sys/system/PropInfo.h"
#include "sys/system/Strings.h"
#include "sys/vcl/ctl/ComCtrlsCalendar.h"
#include "sys/vcl/ctl/ComCtrlsListView.h"
#include "sys/vcl/ctl/ComCtrlsTreeView.h"
#include "sys/vcl/ctl/ComCtrlsUpDown.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/ctl/StdCtrlsLists.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/WinApi.h"
#include "sys/system/ScopeExit.h"

namespace {
// Looks in the object's runtime class, not the static type at the call. Callers treat a null
// result as "this control has no such property".
const TPropInfo* Published(TObject* AObject, const Char* AName) { return GetPropInfo(AObject->ClassType(), AName); }

// Writes an ordinal property when the control publishes it; true when it did.
bool SetOrdByName(TObject* AObject, const Char* AName, Int64 AValue) {
  const TPropInfo* prop = Published(AObject, AName);
  if (!prop) return false;
  SetOrdProp(AObject, prop, AValue);
  return true;
}

// The colour before the switch is not remembered: going back to editable writes clWindow. A
// control that does not publish Color is skipped.
void SetReadOnlyColor(TControl* AControl, bool AReadOnly) {
  SetOrdByName(AControl, u"Color", AReadOnly ? cl3DLight : clWindow);
}

bool Is(TObject* AObject, TClass AClass) { return AObject->InheritsFrom(AClass); }
}  // namespace

// The rows are tried in order and the first one that returns decides, so special classes must stay
// ahead of the general rows. A speed button, for example, has to meet the history-button test in
// row 3 before row 4 would simply disable it.
bool CFxCtrls::SetReadOnly(TControl* AControl, bool AReadOnly) {
  PM_ASSERT(AControl, u"uCtlFunc: the control is not assigned");
  // Row 1: edits, lists, list and tree views (grids and code editors join with their classes).
  if (Is(AControl, TCustomEdit::StaticClass()) || Is(AControl, TCustomListBox::StaticClass()) ||
      Is(AControl, TCustomListView::StaticClass()) || Is(AControl, TCustomTreeView::StaticClass())) {
    bool result = false;
    if (SetOrdByName(AControl, u"ReadOnly", AReadOnly)) {
      result = true;
      // Read-only lists and trees stay reachable with Tab, while read-only edits drop out of the
      // tab order. When AReadOnly is false this is false too, so TabStop is switched on whatever
      // it was before.
      const bool keepsTabStop = AReadOnly && !Is(AControl, TCustomEdit::StaticClass());
      if (!keepsTabStop) SetOrdByName(AControl, u"TabStop", !AReadOnly);
    } else {
      // Without a published ReadOnly, disabling is the only way left; the result stays false, but
      // the colour below still changes.
      AControl->SetEnabled(!AReadOnly);
    }
    SetReadOnlyColor(AControl, AReadOnly);
    return result;
  }
  // Row 2: the library's combo box has its own rule.
  if (auto* combo = dynamic_cast<TNCLCustComboBox*>(AControl)) {
    combo->SetReadOnly(AReadOnly);
    return false;
  }
  // Row 3: the history button of data-aware edits has a read-only state of its own.
  const bool speedButton = Is(AControl, TPmSpeedButton::StaticClass());
  // Compared by class name, so this unit needs no declaration of the class. A descendant with
  // another name does not match and goes on to row 4.
  if (speedButton && AControl->ClassName() == u"TPmDBHistoryEditButton") {
    SetOrdByName(AControl, u"ReadOnly", AReadOnly);
    return true;
  }
  // Row 4: buttons, check boxes, radio buttons, radio groups, up-downs and speed buttons are
  // disabled instead; plain group boxes (and so their children) stay as they are.
  if (speedButton || Is(AControl, TButtonControl::StaticClass()) || Is(AControl, TCustomGroupBox::StaticClass()) ||
      Is(AControl, TCustomUpDown::StaticClass())) {
    // The first test is for exactly TGroupBox, the second also covers descendants. A descendant of
    // TGroupBox outside the library's own family is therefore disabled, and its children with it.
    if (AControl->ClassType() != TGroupBox::StaticClass() && !Is(AControl, TNCLCustGroupBox::StaticClass()))
      AControl->SetEnabled(!AReadOnly);
    return true;
  }
  // Row 5: the date picker is disabled, and made read-only where it publishes that.
  if (Is(AControl, TDateTimePicker::StaticClass())) {
    AControl->SetEnabled(!AReadOnly);
    const bool result = SetOrdByName(AControl, u"ReadOnly", AReadOnly);
    SetOrdByName(AControl, u"TabStop", !AReadOnly);
    SetReadOnlyColor(AControl, AReadOnly);
    return result;
  }
  // Row 6: the component tree keeps its own read-only switch.
  if (auto* tree = dynamic_cast<TPmComponentTreeView*>(AControl)) {
    tree->SetReadOnly(AReadOnly);
    return true;
  }
  // Row 7: a window control may know the request itself.
  if (auto* win = dynamic_cast<TWinControl*>(AControl)) {
    // SendMessage waits for the control's answer. Zero, which a window that does not know the
    // message normally gives, lets the search go on to row 8.
    if (SendMessage(win->Handle(), WM_NCLSETREADONLY, AReadOnly ? 1 : 0, 0) != 0) return true;
  }
  // Row 8: anything else that publishes ReadOnly.
  if (SetOrdByName(AControl, u"ReadOnly", AReadOnly)) {
    SetReadOnlyColor(AControl, AReadOnly);
    SetOrdByName(AControl, u"TabStop", !AReadOnly);
    return true;
  }
  return false;
}

// The walk starts at the control and stops before the form, so the form's own visibility is not
// tested. A null control, or one without a parent form, counts as not displayed.
bool CFxCtrls::IsDisplayed(TWinControl* AControl) {
  TCustomForm* form = AControl ? GetParentForm(AControl, true) : nullptr;
  if (!form) return false;
  for (TWinControl* c = AControl; c && c != form; c = c->Parent()) {
    if (!c->Visible() || !c->Enabled()) return false;
    auto* sheet = dynamic_cast<TNvclTabSheet*>(c);
    auto* pages = sheet ? dynamic_cast<TNVclPageControl*>(sheet->Parent()) : nullptr;
    // A tab sheet counts only as the active page of its page control; a hidden page hides all that
    // lies on it, however deep.
    if (pages && pages->ActivePage() != sheet) return false;
  }
  return true;
}

void CFxCtrls::ChangeTabStyle(TWinControl*) {}

void SetControlsReadOnly(std::initializer_list<TControl*> AControls, bool AReadOnly) {
  // A null entry fails the assertion in SetReadOnly, and the entries before it have already been
  // switched.
  for (TControl* c : AControls) CFxCtrls::SetReadOnly(c, AReadOnly);
}

void SetControlsReadOnly(const std::vector<TControl*>& AControls, bool AReadOnly) {
  for (TControl* c : AControls) CFxCtrls::SetReadOnly(c, AReadOnly);
}

void SetControlsVisible(std::initializer_list<TControl*> AControls, bool AVisible) {
  // The explicit vector picks the other overload; passing the list straight on would call this
  // function again without end.
  SetControlsVisible(std::vector<TControl*>(AControls), AVisible);
}

void SetControlsVisible(const std::vector<TControl*>& AControls, bool AVisible) {
  for (TControl* c : AControls) {
    PM_ASSERT(c, u"uCtlFunc: the control is not assigned");
    c->SetVisible(AVisible);
  }
}

// Each child is tested before its own children, and AParent itself is not tested. A child with the
// right name but another class does not end the search: its children are still looked through.
TControl* FindControlByName(TWinControl* AParent, const String& AName, TClass AClass) {
  if (!AParent) return nullptr;
  for (Integer i = 0; i < AParent->ControlCount(); ++i) {
    TControl* child = AParent->Controls(i);
    if (SameText(child->Name(), AName) && (!AClass || child->ClassType() == AClass)) return child;
    if (auto* win = dynamic_cast<TWinControl*>(child))
      if (TControl* found = FindControlByName(win, AName, AClass)) return found;
  }
  return nullptr;
}

// Only items below AItem are compared, each one ahead of its own sub-items.
TMenuItem* FindMenuItemByName(const String& AName, TMenuItem* AItem) {
  if (!AItem) return nullptr;
  for (Integer i = 0; i < AItem->Count(); ++i) {
    TMenuItem* item = AItem->Items(i);
    if (SameText(item->Name(), AName)) return item;
    if (TMenuItem* found = FindMenuItemByName(AName, item)) return found;
  }
  return nullptr;
}

void TrySetFocus(TWinControl* AControl) {
  if (AControl) TWinControlHelper::SetFocusIfPossible(AControl);
}

void FillComboBoxItems(TCustomComboBox* ACombo, const std::vector<String>& AItems, bool AForceValues) {
  PM_ASSERT(ACombo, u"uCtlFunc: the combo box is not assigned");
  // Only the library's combo box publishes Values beside its data properties.
  TStrings* values = nullptr;
  if (const TPropInfo* prop = Published(ACombo, u"Values")) {
    const TPropInfo* field = Published(ACombo, u"DataField");
    const TPropInfo* source = Published(ACombo, u"DataSource");
    // A combo box counts as bound only with both a field name and an assigned data source; either
    // alone is not enough.
    const bool bound = field && source && !GetStrProp(ACombo, field).empty() && GetOrdProp(ACombo, source) != 0;
    // An object property read as an ordinal yields the object's address, hence the cast. The list
    // still belongs to the combo box and must not be freed here.
    if (AForceValues || bound) values = reinterpret_cast<TStrings*>(GetOrdProp(ACombo, prop));
  }
  ACombo->Items()->Clear();
  if (values) values->Clear();
  // Items and values grow in step, so position i in one list matches position i in the other:
  // three items get the values "0", "1" and "2". An empty AItems leaves both cleared.
  for (size_t i = 0; i < AItems.size(); ++i) {
    ACombo->Items()->Add(AItems[i]);
    if (values) values->Add(IntToStr(static_cast<Integer>(i)));
  }
}

// --- Form placement ---

TFormPlacementResult FitFormPlacement(const TFormPlacementInput& in) {
  TFormPlacementResult out;
  Integer top = in.Top, left = in.Left, width = in.Width, height = in.Height, cmd = in.ShowCmd;
  const TRect area = in.WorkArea;
  // Moves the work area's edges into the same coordinates as the saved values. With a work area
  // from (0, 40) to (1920, 1080) and Zero at (0, 40), T is 0, B is 1040, L is 0 and R is 1920.
  const Integer T = area.Top - in.Zero.Y, B = area.Bottom - in.Zero.Y;
  const Integer L = area.Left - in.Zero.X, R = area.Right - in.Zero.X;
  // Changes only the show command; the saved size stays in use for the normal rectangle.
  if (area.Width() < width || area.Height() < height) cmd = SW_SHOWMAXIMIZED;
  // The far edge is checked last and wins. With T 0 and B 1040, top 900 and height 300 give 1200,
  // so top becomes 740. A height of 1100 ends with top at -60, but then the command is already
  // maximized.
  if (top < T) top = T;
  if (top + height > B) top = B - height;
  if (left < L) left = L;
  if (left + width > R) left = R - width;
  switch (in.Position) {
    case poDesigned:
      out.Normal = Rect(left, top, left + width, top + height);
      break;
    case poDefaultPosOnly:
      // The window keeps its present corner and takes only the saved size.
      out.Normal = Rect(in.Current.Left, in.Current.Top, in.Current.Left + width, in.Current.Top + height);
      break;
    case poDefaultSizeOnly:
      // The reverse of the case above: the clamped saved corner is used with the window's present
      // size.
      width = in.Current.Width();
      height = in.Current.Height();
      out.Normal = Rect(left, top, left + width, top + height);
      break;
    case poScreenCenter:
      // The saved corner is dropped and only the saved size counts: 800 by 600 on a 1920 by 1080
      // screen gives left 560 and top 240.
      top = (in.Screen.cy - height) / 2;
      left = (in.Screen.cx - width) / 2;
      out.Normal = Rect(left, top, left + width, top + height);
      break;
    default:
      // For the remaining Position values the saved rectangle has no effect; only the show command
      // can still change.
      out.Normal = in.Current;
      break;
  }
  if (in.Visible) {
    out.ShowCmd = cmd == SW_SHOWMAXIMIZED || in.Maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  } else {
    // SW_HIDE keeps the placement call from showing a hidden form, so the wish to maximize travels
    // separately in Maximize.
    out.Maximize = cmd == SW_SHOWMAXIMIZED;
    out.ShowCmd = SW_HIDE;
  }
  return out;
}

namespace {
// The layer keeps placements in screen coordinates; the values count from the primary work area.
TRect Shifted(const TRect& r, const TPoint& by) {
  return Rect(r.Left + by.X, r.Top + by.Y, r.Right + by.X, r.Bottom + by.Y);
}
}  // namespace

void GetFormPlacement(TCustomForm* AForm, Integer& ATop, Integer& ALeft, Integer& AWidth, Integer& AHeight,
                      Integer& AShowCmd) {
  PM_ASSERT(AForm, u"uCtlFunc: the form is not assigned");
  WINDOWPLACEMENT wp;
  // Windows expects the structure's size in this field before the call.
  wp.length = 44;
  GetWindowPlacement(AForm->Handle(), &wp);
  const TPoint zero = NCLRect::GetPrimaryMonitorZeroPoint();
  // The normal rectangle is the restored one, so a maximized form still reports the size it
  // returns to. Zero is subtracted here and added back in SetFormPlacement: with Zero at (0, 40),
  // a top of 140 is handed out as 100.
  const TRect r = Shifted(wp.rcNormalPosition, TPoint{-zero.X, -zero.Y});
  ATop = r.Top;
  ALeft = r.Left;
  AWidth = r.Width();
  AHeight = r.Height();
  AShowCmd = wp.showCmd;
}

void SetFormPlacement(TCustomForm* AForm, Integer ATop, Integer ALeft, Integer AWidth, Integer AHeight,
                      Integer AShowCmd) {
  PM_ASSERT(AForm, u"uCtlFunc: the form is not assigned");
  WINDOWPLACEMENT wp;
  wp.length = 44;
  // Reading first fills the fields that are not set below, so the write hands them back unchanged.
  GetWindowPlacement(AForm->Handle(), &wp);
  TFormPlacementInput in;
  in.Top = ATop, in.Left = ALeft, in.Width = AWidth, in.Height = AHeight, in.ShowCmd = AShowCmd;
  in.WorkArea = NCLRect::GetScreenBounds();
  in.Zero = NCLRect::GetPrimaryMonitorZeroPoint();
  in.Screen = TSize{Screen()->Width(), Screen()->Height()};
  in.Position = AForm->Position();
  in.Current = Shifted(wp.rcNormalPosition, TPoint{-in.Zero.X, -in.Zero.Y});
  in.Visible = AForm->Visible();
  in.Maximized = AForm->WindowState() == wsMaximized;
  const TFormPlacementResult out = FitFormPlacement(in);
  wp.rcNormalPosition = Shifted(out.Normal, in.Zero);
  wp.showCmd = out.ShowCmd;
  if (in.Visible) {
    // The form's WindowState follows its window's.
    SetWindowPlacement(AForm->Handle(), &wp);
    return;
  }
  if (out.Maximize) AForm->SetWindowState(wsMaximized);
  const TControlState saved = AForm->ControlState();
  // Replaces the whole control state for the duration of the write; the scope guard puts the saved
  // one back, also when an exception leaves the function.
  AForm->SetControlState(csRecreating);
  TScopeExit atEnd([&] { AForm->SetControlState(saved); });
  SetWindowPlacement(AForm->Handle(), &wp);
}

bool LinkInEditingState(TDataLink* ALink) {
  TDataSet* ds = ALink ? ALink->DataSet() : nullptr;
  return ds && (ds->State() == dsEdit || ds->State() == dsInsert || ds->State() == dsSetKey);
}

// --- Measuring, label panels and layout helpers ---

namespace {
// ALine is the number the caller passes, not the position of the call, so it does not move when
// the code does.
[[noreturn]] void CtlFuncAssert(int ALine) { AssertFailed(String(), "uCtlFunc", ALine); }

// Binds the canvas to the screen for one measurement in the control's font; the screen's
// device context is given back however the measurement ends.
template <class F>
auto MeasureOnScreen(TCanvas* ACanvas, TControl* AControl, bool APreservePixelsPerInch, F AMeasure) {
  // The guards run in reverse order: the canvas lets go of the device context before that context
  // is released.
  HDC dc = GetDC(0);
  TScopeExit release([dc] { ReleaseDC(0, dc); });
  ACanvas->SetHandle(dc);
  TScopeExit unbind([ACanvas] { ACanvas->SetHandle(nullptr); });
  // Has to come before Assign, so that the font is taken over at the control's resolution and not
  // the canvas's own.
  if (APreservePixelsPerInch) ACanvas->Font()->SetPixelsPerInch(AControl->Font()->PixelsPerInch());
  ACanvas->Font()->Assign(AControl->Font());
  return AMeasure(ACanvas);
}
}  // namespace

Integer CFxCtrls::TextToPixels(TControl* AControl, const String& AText, bool APreservePixelsPerInch) {
  if (!AControl) return 0;
  TOwned<TCanvas> canvas{New<TCanvas>()};
  return TextToPixels(canvas.get(), AControl, AText, APreservePixelsPerInch);
}

Integer CFxCtrls::TextToPixels(TCanvas* ACanvas, TControl* AControl, const String& AText, bool APreservePixelsPerInch) {
  // Checked before ACanvas is touched, so without a control the canvas stays as it was.
  if (!AControl) return 0;
  return MeasureOnScreen(ACanvas, AControl, APreservePixelsPerInch,
                         [&](TCanvas* c) { return c->TextWidth(AText) + 1; });
}

Integer GetTextPixelWidth(TControl* AControl, const String& AText) {
  return CFxCtrls::TextToPixels(AControl, AText, false);
}

Integer CFxCtrls::CharsToPixels(TControl* AControl, Integer ACountChars, TPmAverageSize AAverageSize,
                                bool APreservePixelsPerInch) {
  if (!AControl) return 0;
  TOwned<TCanvas> canvas{New<TCanvas>()};
  return CharsToPixels(canvas.get(), AControl, ACountChars, AAverageSize, APreservePixelsPerInch);
}

Integer CFxCtrls::CharsToPixels(TCanvas* ACanvas, TControl* AControl, Integer ACountChars, TPmAverageSize AAverageSize,
                                bool APreservePixelsPerInch) {
  if (!AControl) return 0;
  return MeasureOnScreen(ACanvas, AControl, APreservePixelsPerInch, [&](TCanvas* c) -> Integer {
    TEXTMETRIC tm{};
    c->GetTextMetrics(tm);
    // With an average width of 6, a widest of 14 and a "W" of 11, 25 characters give 150 for
    // dtMin, 150 + 2 * 14 = 178 for dtAverage and 275 for dtMax. The integer division means that
    // fewer than ten characters add nothing.
    switch (AAverageSize) {
      case dtMin: return ACountChars * tm.tmAveCharWidth;
      case dtAverage: return ACountChars * tm.tmAveCharWidth + (ACountChars / 10) * tm.tmMaxCharWidth;
      case dtMax: return ACountChars * c->TextWidth(u"W");
      default: return -1;
    }
  });
}

TPmPanel* CFxCtrls::CreateBorderedPanel(TComponent* AOwner, TWinControl* AParent, const String& AName,
                                        Integer ABorderWidth, TAlign AAlign) {
  if (!AOwner) CtlFuncAssert(1079);
  auto* panel = New<TPmPanel>(AOwner);
  panel->SetAlign(AAlign);
  panel->SetBevelInner(bvNone);
  panel->SetBevelOuter(bvNone);
  panel->SetBorderStyle(bsNone);
  panel->SetBorderWidth(ABorderWidth);
  panel->SetParent(AParent);
  panel->SetName(AName);
  // Naming a control can also set its caption, so the caption is cleared after SetName and not
  // before.
  if (!panel->Caption().empty()) panel->SetCaption(String());
  return panel;
}

TPmPanel* CFxCtrls::CreateLabelPanel(TComponent* AOwner, TWinControl* AParent, TCustomLabel* ALabel) {
  if (!AOwner) CtlFuncAssert(1100);
  if (!AParent) CtlFuncAssert(1101);
  if (!ALabel) CtlFuncAssert(1102);
  auto* panel = New<TPmPanel>(AOwner);
  panel->SetParentBackground(true);
  panel->SetAutoSize(true);
  panel->SetBorderStyle(bsNone);
  panel->SetBevelInner(bvNone);
  panel->SetBevelOuter(bvNone);
  // Copied unconverted, so AParent should be the label's present parent; they must be read before
  // the label moves into the panel.
  panel->SetLeft(ALabel->Left());
  panel->SetTop(ALabel->Top());
  panel->SetParent(AParent);
  // AutoSize brings the label to the panel's origin, so it is not offset twice.
  ALabel->SetParent(panel);
  return panel;
}

void CFxCtrls::PassPanelUnderAllLabels(TWinControl* AControl) {
  if (!AControl) CtlFuncAssert(1122);
  if (!TStyleManager::Enabled()) return;
  // The labels are collected first because CreateLabelPanel takes each one out of AControl and
  // adds a panel, which would upset the index loop. Only direct children are looked at, so a label
  // already in its panel is not wrapped again.
  std::vector<TCustomLabel*> labels;
  for (Integer i = 0; i < AControl->ControlCount(); ++i) {
    auto* label = dynamic_cast<TCustomLabel*>(AControl->Controls(i));
    if (!label) continue;
    label->SetTop(CFxDPIScaling::UnscaleValue(label->Top()));
    label->SetLeft(CFxDPIScaling::UnscaleValue(label->Left()));
    label->SetWidth(CFxDPIScaling::UnscaleValue(label->Width()));
    label->SetHeight(CFxDPIScaling::UnscaleValue(label->Height()));
    labels.push_back(label);
  }
  for (TCustomLabel* label : labels) CreateLabelPanel(AControl, AControl, label);
}

Integer CFxCtrls::GetToolbarMinWidth(TPmToolBar* AToolbar) {
  if (!AToolbar) CtlFuncAssert(1145);
  Integer width = 0;
  for (Integer i = 0; i < AToolbar->ControlCount(); ++i) {
    TControl* c = AToolbar->Controls(i);
    // Takes right edges, not a sum of widths, so gaps count: controls at 0 with width 23 and at 30
    // with width 50 give 80.
    if (c->Visible()) width = std::max(width, c->Left() + c->Width());
  }
  return width;
}
