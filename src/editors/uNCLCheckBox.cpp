/*
 * Shows a data field as a check box, writes the user's choice back, and paints the box under a
 * custom style. A change in the field arrives through the data link, becomes a state in
 * GetFieldState and is set on the box. In the other direction Toggle asks the dataset for edit
 * mode, and Click has the link call UpdateData, which writes the field. A flag in FInternalState
 * marks the first direction, so that a state coming from the field is not written back to it. The
 * link is created when a field name or data source is first set, so the methods also work without
 * one. The initialize and finalize functions at the end register and withdraw the classes, their
 * messages, properties and style hook.
 */
#include "editors/uNCLCheckBox.h"

#include "controls/iNCLFunc.h"
#include "controls/uPmComponentHelpers.h"
#include "editors/uNCLButtonedEdit.h"
#include "editors/uCtlFunc.h"
#include "sys/data/DB.h"
#include "sys/system/LocaleText.h"
#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/system/Strings.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TNCLCustCheckBox)
PM_CLASS_IMPL(TNCLCheckBox)
PM_CLASS_IMPL(TNCLCustCheckBoxStyleHook)

namespace {
// GetFieldState also compares against these two texts: while both lists still hold them, an
// integer field is read as zero or nonzero instead of by its text.
constexpr Char kDefaultChecked[] = u"True";
constexpr Char kDefaultUnchecked[] = u"False";
constexpr Integer kBoxSize = 14;

// The parts of a ";" list, each trimmed.
std::vector<String> ValueList(const String& list) {
  // The result has at least one part, which lets UpdateData call front() without a test: an empty
  // list gives one empty part. "Y; Yes" gives "Y" and "Yes", and "Y;" gives "Y" and an empty part.
  std::vector<String> parts;
  size_t start = 0;
  for (;;) {
    const size_t p = list.find(u';', start);
    parts.push_back(Trim(list.substr(start, p == String::npos ? String::npos : p - start)));
    if (p == String::npos) return parts;
    start = p + 1;
  }
}

// Case does not matter in the comparison. Since an empty list still has one empty part, it matches
// an empty text.
bool InList(const String& list, const String& text) {
  for (const String& part : ValueList(list))
    if (AnsiSameText(part, text)) return true;
  return false;
}

}  // namespace

TNCLCustCheckBox::TNCLCustCheckBox(TComponent* owner)
    : TImplements(owner), FValueCheck(kDefaultChecked), FValueUncheck(kDefaultUnchecked) {
  FInternalState = New<TPmDataLinkEventStates>();
  // Created without an owner, so BeforeDestruction has to free it. WMPaint draws through it when a
  // copy of the box is wanted.
  FPaintControl = New<TCheckBox>(nullptr);
  fControlStyle |= csReplicatable;
  // Setting the state can raise a click; it is held off here so that construction does not run the
  // click path.
  SetClicksDisabled(true);
  SetState(cbUnchecked);
  SetClicksDisabled(false);
}

TNCLCustCheckBox::~TNCLCustCheckBox() = default;

// FreeAndNil leaves null pointers behind, and DataLinkDataChange, Click and WMPaint test for them,
// so a late call during destruction finds nothing to work on.
void TNCLCustCheckBox::BeforeDestruction() {
  FreeAndNil(FDataLink);
  FreeAndNil(FInternalState);
  FreeAndNil(FPaintControl);
  inherited::BeforeDestruction();
}

// --- The link ---

void TNCLCustCheckBox::CreateDataLink() {
  // Both setters call this first, so a repeated call must keep the existing link along with its
  // field name and source.
  if (FDataLink) return;
  FDataLink = New<TPmFieldDataLink>();
  FDataLink->SetControl(this);
  FDataLink->OnDataChange = {this, &TNCLCustCheckBox::DataLinkDataChange};
  FDataLink->OnUpdateData = {this, &TNCLCustCheckBox::UpdateData};
}

String TNCLCustCheckBox::DataField() const { return FDataLink ? FDataLink->FieldName() : String(); }

void TNCLCustCheckBox::SetDataField(const String& value) {
  CreateDataLink();
  FDataLink->SetFieldName(value);
}

TDataSource* TNCLCustCheckBox::DataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }

void TNCLCustCheckBox::SetDataSource(TDataSource* value) {
  CreateDataLink();
  // The old source is released before the new one is registered. In this order, assigning the same
  // source again still ends with the free notification in place.
  if (TDataSource* old = FDataLink->DataSource()) old->RemoveFreeNotification(this);
  FDataLink->SetDataSource(value);
  if (value) value->FreeNotification(this);
}

TField* TNCLCustCheckBox::Field() const { return Bound() ? FDataLink->Field() : nullptr; }

bool TNCLCustCheckBox::Bound() const {
  return TComponentHelper::IsDataLinkBound(const_cast<TNCLCustCheckBox*>(this), FDataLink);
}

bool TNCLCustCheckBox::Accessible() const {
  return TComponentHelper::IsDataLinkFieldAccessible(const_cast<TNCLCustCheckBox*>(this), FDataLink);
}

void TNCLCustCheckBox::SetValueChecked(const String& value) {
  FValueCheck = value;
  // The same field value may mean another state under the new list, so the state is worked out
  // again. The handler ignores its sender, hence the null.
  DataLinkDataChange(nullptr);
}

void TNCLCustCheckBox::SetValueUnchecked(const String& value) {
  FValueUncheck = value;
  DataLinkDataChange(nullptr);
}

// --- The field state ---

TCheckBoxState TNCLCustCheckBox::GetFieldState() {
  // The order of the tests matters: no field, a null value or a field that may not be accessed
  // gives grayed before any value is read. Boolean fields then use their own value, and integer
  // fields count nonzero as checked while both lists are at their defaults. With ValueChecked set
  // to "1" and the other list left at "False", an integer 5 is compared as text, matches neither
  // list and gives grayed.
  TField* field = FDataLink ? FDataLink->Field() : nullptr;
  if (!field || field->IsNull()) return cbGrayed;
  if (!Accessible()) return cbGrayed;
  if (field->InheritsFrom(TBooleanField::StaticClass())) return field->AsBoolean() ? cbChecked : cbUnchecked;
  if (field->InheritsFrom(TIntegerField::StaticClass()) && FValueCheck == kDefaultChecked &&
      FValueUncheck == kDefaultUnchecked)
    return field->AsLargeInt() != 0 ? cbChecked : cbUnchecked;
  const String text = field->Text();
  // The checked list is searched first, so a text that stands in both lists counts as checked.
  if (InList(FValueCheck, text)) return cbChecked;
  if (InList(FValueUncheck, text)) return cbUnchecked;
  return cbGrayed;
}

void TNCLCustCheckBox::DataLinkDataChange(TObject*) {
  if (!FInternalState) return;
  // The flag covers the whole state change, and Click looks at it before writing. The scope guard
  // removes it even when DataChange throws; a flag left behind would stop later clicks from
  // reaching the field.
  FInternalState->Add(TPmDataLinkEventStates::desDataChange);
  TScopeExit atEnd([&] { FInternalState->Remove(TPmDataLinkEventStates::desDataChange); });
  DataChange();
}

void TNCLCustCheckBox::DataChange() {
  if (!Accessible()) {
    SetState(cbGrayed);
    return;
  }
  // An unbound box keeps the state it has, since there is no field to read one from.
  if (Bound()) SetState(GetFieldState());
}

void TNCLCustCheckBox::UpdateData(TObject*) {
  TField* field = Bound() ? FDataLink->Field() : nullptr;
  // A protected field is never written: its shown state is not its value.
  if (!field || !Accessible()) return;
  // Grayed is how a null field is shown, so writing it back clears the field.
  if (State() == cbGrayed) {
    field->Clear();
  } else if (field->InheritsFrom(TBooleanField::StaticClass())) {
    field->SetAsBoolean(Checked());
  } else {
    // Reading accepts any part of the list, but writing uses the first: with "Y;Yes" both texts
    // show as checked, and checking the box stores "Y".
    field->SetText(ValueList(Checked() ? FValueCheck : FValueUncheck).front());
  }
}

// --- User actions ---

void TNCLCustCheckBox::Click() {
  // The field is written at once rather than on leaving the box, and before the inherited call, so
  // that a click handler finds the new value in the field. Nothing is written outside edit mode or
  // while the state is coming from the field.
  if (Bound() && FDataLink->Editing() && FInternalState &&
      !FInternalState->Contains(TPmDataLinkEventStates::desDataChange)) {
    FDataLink->Modified();
    FDataLink->UpdateRecord();
  }
  inherited::Click();
}

void TNCLCustCheckBox::Toggle() {
  if (!Bound()) return inherited::Toggle();
  // When the dataset refuses edit mode the box keeps its state, so it does not show a value the
  // field cannot take.
  if (!FDataLink->Edit()) return;
  inherited::Toggle();
  FDataLink->Modified();
}

void TNCLCustCheckBox::KeyPress(Char& key) {
  inherited::KeyPress(key);
  if (!Bound()) return;
  // Backspace and space ask for edit mode, Escape drops the pending change. The inherited call
  // comes first and takes the key by reference, so a key handler that sets it to 0 prevents both.
  if (key == 8 || key == 32) FDataLink->Edit();
  else if (key == 27) FDataLink->Reset();
}

void TNCLCustCheckBox::CMExit(TMessage& msg) {
  if (Bound() && LinkInEditingState(FDataLink) && !ReadOnly()) {
    // A record that cannot take the value keeps the focus here; an abort was answered already.
    TScopeExit refocus([&] {
      if (CanFocus()) SetFocus();
    });
    try {
      FDataLink->UpdateRecord();
    } catch (const EAbort&) {
    }
    // Reached after a successful update and after EAbort. Any other exception leaves the method
    // before this line, so the guard takes the focus back and the inherited exit handling does not
    // run.
    refocus.Dismiss();
  }
  VCL_INHERITED(msg);
}

// --- Read-only and enabled ---

bool TNCLCustCheckBox::ReadOnly() const {
  return TComponentHelper::GetDataLinkReadOnly(const_cast<TNCLCustCheckBox*>(this), FDataLink, FReadOnly);
}

void TNCLCustCheckBox::SetReadOnly(bool value) {
  // The requested value is kept apart from the effective one, which also depends on access to the
  // field. With false requested on a protected field the box becomes read-only and disabled; once
  // access is granted, CorrectAccessible passes the stored false in again and the box is enabled.
  fBaseReadOnly = value;
  const bool effective = value || !Accessible();
  FReadOnly = effective;
  SetEnabled(!effective);
  TComponentHelper::SetDataLinkReadOnlyUnlessLoading(this, FDataLink, effective);
}

// A protected field keeps the box disabled whatever the caller asks for.
void TNCLCustCheckBox::SetEnabled(bool value) { inherited::SetEnabled(value && Accessible()); }

void TNCLCustCheckBox::CorrectAccessible() { SetReadOnly(fBaseReadOnly); }
bool TNCLCustCheckBox::IsDataLinkBound() { return Bound(); }
bool TNCLCustCheckBox::GetDataLinkEnabled() { return TComponentHelper::GetDataLinkEnabled(this, FDataLink); }
void TNCLCustCheckBox::SetDataLinkEnabled(bool Value) { TComponentHelper::SetDataLinkEnabled(this, FDataLink, Value); }

bool TNCLCustCheckBox::IsCaptionStored() const {
  auto* self = const_cast<TNCLCustCheckBox*>(this);
  // A caption that merely repeats the component's name, in whatever case, is not worth storing.
  return !self->Caption().empty() && !SameText(self->Caption(), self->Name()) && TControlHelper::IsCaptionStored(self);
}

void TNCLCustCheckBox::SetTransparent(bool value) {
  if (fTransparent == value) return;
  fTransparent = value;
  Invalidate();
}

Integer TNCLCustCheckBox::GetOptimalWidth() {
  // A temporary canvas is enough for measuring, and TOwned frees it on return. The caption is
  // measured as one line, so a width of 60 gives 78.
  TOwned<TControlCanvas> canvas{New<TControlCanvas>()};
  canvas->SetControl(this);
  return canvas->TextWidth(Caption()) + 18;
}

// --- Framework ---

void TNCLCustCheckBox::Loaded() {
  inherited::Loaded();
  // SetReadOnly uses the variant that holds back while loading, so the link is given the flag
  // here, once loading is over.
  TComponentHelper::SetDataLinkReadOnly(this, FDataLink, FReadOnly);
}

void TNCLCustCheckBox::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  // Without this the link would keep a pointer to a freed data source. The link is tested first
  // because the box may not have one.
  if (operation == opRemove && FDataLink && component == FDataLink->DataSource()) SetDataSource(nullptr);
}

void TNCLCustCheckBox::SetName(const String& newName) {
  inherited::SetName(newName);
  if (TComponentHelper::CaptionFollowsName(this, FDataLink, Caption())) SetCaption(newName);
}

bool TNCLCustCheckBox::UpdateAction(TBasicAction* action) {
  // The inherited handling goes first; the link is asked when that declines the action and the box
  // is bound.
  if (inherited::UpdateAction(action)) return true;
  return Bound() && FDataLink->UpdateAction(action);
}

bool TNCLCustCheckBox::ExecuteAction(TBasicAction* action) {
  if (inherited::ExecuteAction(action)) return true;
  return Bound() && FDataLink->ExecuteAction(action);
}

void TNCLCustCheckBox::ActionChange(TObject* sender, bool checkDefaults) {
  inherited::ActionChange(sender, checkDefaults);
  TControlHelper::PmActionChange(this, sender, checkDefaults);
}

void TNCLCustCheckBox::CNCtlColorStatic(TMessage& msg) {
  // The hollow brush keeps the system from filling the background, and the transparent mode does
  // the same behind the text. It is a stock object, so nobody has to delete it. In the designer
  // the box is painted normally.
  if (fTransparent && !(ComponentState() & csDesigning)) {
    SetBkMode(reinterpret_cast<HDC>(msg.WParam), TRANSPARENT);
    msg.Result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    return;
  }
  VCL_INHERITED(msg);
}

void TNCLCustCheckBox::CMEnabledChanged(TMessage& msg) {
  VCL_INHERITED(msg);
  // The style hook chooses the caption colour by the enabled state, so the old painting would be
  // out of date.
  if (TStyleManager::IsCustomStyleActive()) Invalidate();
}

void TNCLCustCheckBox::CMGetDataLink(TMessage& msg) {
  msg.Result = Bound() ? reinterpret_cast<LRESULT>(FDataLink) : 0;
}

void TNCLCustCheckBox::WMPaint(TMessage& msg) {
  // A paint copy is a picture of the box for some record, drawn into the device context in WParam.
  // The helper check box takes the bounds, caption, alignment and font and draws it, leaving this
  // box's own state alone. Its state is read from the field, because State() may belong to another
  // record.
  if (!(ControlState() & csPaintCopy) || !msg.WParam || !FPaintControl) {
    VCL_INHERITED(msg);
    return;
  }
  FPaintControl->SetBounds(0, 0, Width(), Height());
  FPaintControl->SetCaption(Caption());
  FPaintControl->SetAlignment(Alignment());
  FPaintControl->Font()->Assign(Font());
  FPaintControl->SetState(Bound() ? GetFieldState() : State());
  FPaintControl->Perform(WM_PAINT, msg.WParam, 0);
}

void TNCLCustCheckBox::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CM_EXIT, TNCLCustCheckBox::CMExit),
                                          PM_MESSAGE(CN_CTLCOLORSTATIC, TNCLCustCheckBox::CNCtlColorStatic),
                                          PM_MESSAGE(CM_ENABLEDCHANGED, TNCLCustCheckBox::CMEnabledChanged),
                                          PM_MESSAGE(CM_GETDATALINK, TNCLCustCheckBox::CMGetDataLink),
                                          PM_MESSAGE(WM_PAINT, TNCLCustCheckBox::WMPaint)});
}

// --- The style hook ---

void DrawCondensedCaption(TCanvas* canvas, const TRect& r, const String& text, TTextFormat format) {
  // Draws in two passes: first the condensed text with the accelerator underline hidden, then the
  // underline alone. The clear brush keeps the background visible. The second pass works on copies
  // because TextRect may change the rectangle and text it is given.
  canvas->Brush()->SetStyle(bsClear);
  CFxCanvas::TextRectCondens(canvas, r, text, format | TextFormat({tfHidePrefix}));
  TRect underline = r;
  String t = text;
  canvas->TextRect(underline, t, format | TextFormat({tfPrefixOnly}));
}

void DrawCaptionFocus(TCanvas* canvas, TCustomStyleServices* style, const TRect& caption, Integer height) {
  // The frame stands 2 pixels out at the sides and 1 above and below, then is cut to the control's
  // height: a caption starting at 0 would put it at -1, so it starts at 0.
  TRect f = Rect(caption.Left - 2, caption.Top - 1, caption.Right + 2, caption.Bottom + 1);
  f.Top = std::max(f.Top, 0);
  f.Bottom = std::min(f.Bottom, height);
  canvas->Brush()->SetColor(style->GetSystemColor(clBtnFace));
  canvas->DrawFocusRect(f);
}

TNCLCustCheckBoxStyleHook::TNCLCustCheckBoxStyleHook() { DoubleBuffered = false; }

TTextFormat CheckCaptionFormat(TWinControl* control, bool wordWrap) {
  (void)control;  // the layer reads every control left to right
  // Vertical centring by the system works for single-line text; for wrapped captions it is the
  // rectangle computed in Layout that centres the text.
  TTextFormat f = TextFormat({tfVerticalCenter, tfExpandTabs});
  if (wordWrap) f |= TextFormat({tfWordBreak});
  else f |= TextFormat({tfSingleLine});
  return f;
}

namespace {
}  // namespace

// The caption left of the box: the control's alignment, else the window's left-text style.
bool RightAligned(TWinControl* control, HWND handle) {
  // Left-justified refers to the text, so the box then stands at the right.
  if (auto* box = dynamic_cast<TCustomCheckBox*>(control)) return box->Alignment() == taLeftJustify;
  if (auto* radio = dynamic_cast<TRadioButton*>(control)) return radio->Alignment() == taLeftJustify;
  return (GetWindowLong(handle, GWL_STYLE) & BS_LEFTTEXT) != 0;
}

namespace {

bool WordWrapOf(TWinControl* control) {
  auto* box = dynamic_cast<TNCLCheckBox*>(control);
  return box && box->WordWrap();
}
}  // namespace

// Computes both rectangles without drawing; the font must be assigned before the caption is
// measured. With the box at the left in a control 100 by 20, the box is (0, 3, 14, 17). A caption
// measured as 50 by 13 gets top (20 - 13) / 2 = 3 and becomes (17, 3, 67, 16), then its top moves
// up to 2. With the box at the right, the caption spans from 3 to 83 whatever its measured width.
void TNCLCustCheckBoxStyleHook::Layout(TCanvas* canvas, TRect& box, TRect& caption) {
  const Integer w = fControl->Width(), h = fControl->Height();
  const bool right = RightAligned(fControl, Handle());
  box = right ? Rect(w - kBoxSize - 1, 0, w, h) : Rect(0, (h - kBoxSize) / 2, kBoxSize, (h - kBoxSize) / 2 + kBoxSize);
  canvas->Font()->Assign(fControl->Font());
  String text = fControl->Text();
  // The limit at 0 keeps a control narrower than 24 pixels from giving a negative measuring width.
  caption = Rect(0, 0, std::max(0, w - kBoxSize - 10), h);
  canvas->TextRect(caption, text, CheckCaptionFormat(fControl, WordWrapOf(fControl)) | TextFormat({tfCalcRect}));
  const Integer cw = caption.Width(), ch = caption.Height();
  const Integer top = (h - ch) / 2;
  caption = right ? Rect(3, top, w - kBoxSize - 3, top + ch) : Rect(kBoxSize + 3, top, kBoxSize + 3 + cw, top + ch);
  caption.Top -= 1;
}

void TNCLCustCheckBoxStyleHook::Paint(TCanvas* canvas) {
  TCustomStyleServices* style = StyleServices();
  if (!style || !style->Available() || style->IsSystemStyle()) return inherited::Paint(canvas);
  PaintBackground(canvas);
  const TThemedElementDetails details = CheckDetails();
  TRect box, caption;
  Layout(canvas, box, caption);
  style->DrawElement(canvas->Handle(), details, box);
  auto* control = dynamic_cast<TNCLCheckBox*>(fControl);
  if (control) {
    const bool wrap = control->WordWrap();
    const TTextFormat format = CheckCaptionFormat(control, wrap);
    String text = control->Caption();
    const TColor fontColor = control->Font()->Color();
    // The window text colour stands for "not set": any other font colour is taken as an explicit
    // choice and goes before the style's colours.
    if (fontColor != clWindowText) {
      canvas->Font()->SetColor(fontColor);
      style->DrawText(canvas->Handle(), details, text, caption, format, fontColor);
    } else {
      const bool enabled = control->Enabled();
      const TColor color = OstrelColor(enabled ? u"acl_StyleFontColor" : u"acl_GlyphFaceEnabled");
      canvas->Font()->SetColor(color);
      // A checked box, or one under the mouse, takes the condensed drawing, which uses the colour
      // just set in the canvas font.
      if (control->Checked() || MouseInControl()) {
        DrawCondensedCaption(canvas, caption, text, TextFormat({tfLeft}) | (wrap ? TextFormat({tfWordBreak}) : 0));
      } else {
        // Drawn through a copy, since the focus frame below still needs the caption rectangle as
        // Layout computed it.
        TRect r = caption;
        DrawControlText(canvas, details, text, r, format);
      }
    }
  }
  if (fControl->Focused() && caption.Width() > 0 && caption.Height() > 0)
    DrawCaptionFocus(canvas, style, caption, fControl->Height());
}

// --- Unit ---

namespace {
void RegisterCheckBoxProperties() {
  using C = TNCLCustCheckBox;
  RegisterPublishedProperties(
      C::StaticClass(),
      {PublishedProperty<C>(u"DataField", &C::DataField, &C::SetDataField),
       PublishedProperty<C>(u"DataSource", &C::DataSource, &C::SetDataSource),
       PublishedProperty<C>(u"ReadOnly", &C::ReadOnly, &C::SetReadOnly),
       PublishedProperty<C>(u"ValueChecked", &C::ValueChecked, &C::SetValueChecked),
       PublishedProperty<C>(u"ValueUnchecked", &C::ValueUnchecked, &C::SetValueUnchecked),
       PublishedProperty<C>(u"Transparent", &C::Transparent, &C::SetTransparent),
       PublishedProperty<C>(u"PageHeader", &C::PageHeader, &C::SetPageHeader)});
  // Adds no properties of its own, but gives the class an entry to match the removal in
  // FinalizeNCLCheckBox.
  RegisterPublishedProperties(TNCLCheckBox::StaticClass(), {});
}
}  // namespace

void InitializeNCLCheckBox() {
  TNCLCustCheckBox::RegisterMessages();
  RegisterCheckBoxProperties();
  // The hook is registered for both classes, and FinalizeNCLCheckBox walks the same pair; a class
  // added to one list must be added to the other.
  for (TClass c : {TNCLCustCheckBox::StaticClass(), TNCLCheckBox::StaticClass()})
    TCustomStyleEngine::RegisterStyleHook(c, TNCLCustCheckBoxStyleHook::StaticClass());
  RegisterClass(TNCLCustCheckBox::StaticClass());
  RegisterComponentClass<TNCLCheckBox>();
}

void FinalizeNCLCheckBox() {
  for (TClass c : {TNCLCustCheckBox::StaticClass(), TNCLCheckBox::StaticClass()}) {
    TCustomStyleEngine::UnRegisterStyleHook(c, TNCLCustCheckBoxStyleHook::StaticClass());
    UnregisterPublishedProperties(c);
    UnRegisterClass(c);
  }
  // The factory and the message handlers were registered for one class each, so they are withdrawn
  // outside the loop.
  UnregisterComponentFactory(TNCLCheckBox::StaticClass());
  UnregisterMessageHandlers(TNCLCustCheckBox::StaticClass());
}
