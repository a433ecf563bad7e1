/*
 * Ties a group of radio buttons to one dataset field, and draws the group and its buttons under
 * custom styles. A field change comes in through DataChange and SetValue, which selects the button
 * with the matching value. A click goes the other way, through Click, SetValue and the link's
 * UpdateRecord to UpdateData, which writes FValue to the field; FInSetValue keeps the first path
 * from setting off the second. The link is made on first use, so it can be null until then. Both
 * style hooks measure with the control's font before they paint.
 */
#include "editors/uNCLRadioGroup.h"

#include "controls/iDatasetDataProtection.h"
#include "controls/iNCLFunc.h"
#include "controls/uPmComponentHelpers.h"
#include "editors/uNCLButtonedEdit.h"
#include "editors/uNCLCheckBox.h"
#include "sys/data/DB.h"
#include "sys/data/DataSet.h"
#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/system/Strings.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TNCLRadioGroup)
PM_CLASS_IMPL(TNCLRadioGrouptStyleHook)
PM_CLASS_IMPL(TNCLCustRadioButtonStyleHook)

TNCLRadioGroup::TNCLRadioGroup(TComponent* owner) : TImplements(owner) { FValues = New<TStringList>(); }

TNCLRadioGroup::~TNCLRadioGroup() = default;

// The link goes before the value list, because a DataChange raised through it still searches
// FValues. The inherited steps then find null pointers, which Notification tests for.
void TNCLRadioGroup::BeforeDestruction() {
  FreeAndNil(FDataLink);
  FreeAndNil(FValues);
  inherited::BeforeDestruction();
}

// --- The link ---

void TNCLRadioGroup::CreateDataLink() {
  if (FDataLink) return;
  FDataLink = New<TPmFieldDataLink>();
  FDataLink->SetControl(this);
  FDataLink->OnDataChange = {this, &TNCLRadioGroup::DataChange};
  FDataLink->OnUpdateData = {this, &TNCLRadioGroup::UpdateData};
}

String TNCLRadioGroup::DataField() const { return FDataLink ? FDataLink->FieldName() : String(); }

void TNCLRadioGroup::SetDataField(const String& value) {
  CreateDataLink();
  FDataLink->SetFieldName(value);
}

TDataSource* TNCLRadioGroup::DataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }

void TNCLRadioGroup::SetDataSource(TDataSource* value) {
  CreateDataLink();
  // Dropped before the new source registers, so setting the same source again still leaves it
  // registered.
  if (TDataSource* old = FDataLink->DataSource()) old->RemoveFreeNotification(this);
  FDataLink->SetDataSource(value);
  if (value) value->FreeNotification(this);
}

TField* TNCLRadioGroup::Field() const { return Bound() ? FDataLink->Field() : nullptr; }

bool TNCLRadioGroup::Bound() const {
  return TComponentHelper::IsDataLinkBound(const_cast<TNCLRadioGroup*>(this), FDataLink);
}

bool TNCLRadioGroup::Accessible() const {
  return TComponentHelper::IsDataLinkFieldAccessible(const_cast<TNCLRadioGroup*>(this), FDataLink);
}

void TNCLRadioGroup::DataChange(TObject*) {
  TField* field = Bound() ? FDataLink->Field() : nullptr;
  SetValue(field ? ProtectedText(field) : String());
}

void TNCLRadioGroup::UpdateData(TObject*) {
  // Writes FValue and not the selection, so a value that no button matches goes back unchanged.
  if (TField* field = Bound() ? FDataLink->Field() : nullptr) ProtectedSetText(field, FValue);
}

// --- Lists and values ---

void TNCLRadioGroup::SetItems(TStrings* value) {
  Items()->Assign(value);
  DataChange();
}

void TNCLRadioGroup::SetValues(TStrings* value) {
  FValues->Assign(value);
  DataChange();
}

// A value line wins over the item text unless it is empty. With items Yes, No, Maybe and values Y
// and a blank line, indexes 0 to 2 give Y, No and Maybe; an index outside both lists gives an
// empty string.
String TNCLRadioGroup::GetButtonValue(Integer Index) const {
  if (Index >= 0 && Index < FValues->Count() && !FValues->Strings(Index).empty()) return FValues->Strings(Index);
  if (Index >= 0 && Index < Items()->Count()) return Items()->Strings(Index);
  return String();
}

String TNCLRadioGroup::Value() const {
  // A bound group reports the field's value even when no button matches it.
  if (Bound()) return FValue;
  // Through the button-value rule: a selection past the value lines reads its item text.
  return ItemIndex() < 0 ? String() : GetButtonValue(ItemIndex());
}

Integer TNCLRadioGroup::FocusedButton() const {
  for (Integer i = 0; i < ButtonCount(); ++i)
    if (Buttons(i)->HandleAllocated() && GetFocus() == Buttons(i)->Handle()) return i;
  return -1;
}

// Selects the first button whose value matches, or none (-1), and then records the value. An
// unchanged value returns at once, without a Change.
void TNCLRadioGroup::SetValue(const String& value) {
  if (value == FValue) return;
  FInSetValue = true;
  {
    // Runs on an exception too; a flag left set would make Click ignore the user from then on.
    TScopeExit atEnd([&] { FInSetValue = false; });
    // Read before the selection moves, while the old button still has the focus; the focus then
    // follows to the new button.
    const bool hadFocus = ItemIndex() >= 0 && FocusedButton() == ItemIndex();
    Integer index = -1;
    for (Integer i = 0; i < Items()->Count() && index < 0; ++i)
      if (GetButtonValue(i) == value) index = i;
    SetItemIndex(index);
    if (hadFocus && ItemIndex() >= 0 && Buttons(ItemIndex())->CanFocus()) Buttons(ItemIndex())->SetFocus();
  }
  // Stored before Change, so that a handler reading a bound group's Value gets the new one.
  FValue = value;
  Change();
}

// --- User actions ---

bool TNCLRadioGroup::CanModify() { return Bound() ? FDataLink->Edit() : !ReadOnly(); }

void TNCLRadioGroup::Change() { inherited::Change(); }

void TNCLRadioGroup::Click() {
  // Selecting a button in SetValue can lead back here; without this exit a field update would be
  // written back like a user's edit.
  if (FInSetValue) return;
  if (ItemIndex() >= 0) SetValue(GetButtonValue(ItemIndex()));
  if (Bound() && FDataLink->Editing()) {
    FDataLink->Modified();
    FDataLink->UpdateRecord();
  }
  inherited::Click();
}

void TNCLRadioGroup::KeyPress(Char& key) {
  inherited::KeyPress(key);
  if (!Bound()) return;
  // Backspace (8) and space (32) put the record into editing, Escape (27) drops the pending change
  // and shows the field again, and other keys write the value out if editing is already on.
  if (key == 8 || key == 32) {
    FDataLink->Edit();
  } else if (key == 27) {
    FDataLink->Reset();
  } else if (FDataLink->Editing()) {
    FDataLink->Modified();
    FDataLink->UpdateRecord();
  }
}

void TNCLRadioGroup::CMExit(TMessage& msg) {
  TDataSet* ds = FDataLink ? FDataLink->DataSet() : nullptr;
  if (Bound() && ds && (ds->State() == dsEdit || ds->State() == dsInsert || ds->State() == dsSetKey) && !ReadOnly()) {
    // EAbort is the silent exception: it ends here and the inherited exit handling still runs.
    // Other exceptions pass through and skip it.
    try {
      FDataLink->UpdateRecord();
    } catch (const EAbort&) {
    }
  }
  VCL_INHERITED(msg);
}

// --- Buttons ---

TRadioButton* TNCLRadioGroup::Button(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= ButtonCount()) RaiseListIndexError(AIndex);
  return Buttons(AIndex);
}

bool TNCLRadioGroup::GetItemEnabled(Integer AIndex) const { return Button(AIndex)->Enabled(); }

void TNCLRadioGroup::SetItemEnabled(Integer AIndex, bool Value) {
  // Looked up first, so a bad index raises before the selection is touched.
  TRadioButton* button = Button(AIndex);
  if (AIndex == ItemIndex() && !Value) SetItemIndex(-1);
  button->SetEnabled(Value);
}

void TNCLRadioGroup::SetItemFocus(Integer AIndex) { Button(AIndex)->SetFocus(); }

// --- Read-only ---

bool TNCLRadioGroup::ReadOnly() const {
  return TComponentHelper::GetDataLinkReadOnly(const_cast<TNCLRadioGroup*>(this), FDataLink, FReadOnly);
}

// Keeps the requested setting apart from the effective one. If false is requested while the field
// is inaccessible, fBaseReadOnly stays false but the group becomes read-only and disabled; once
// the field is accessible, CorrectAccessible replays the false and the group opens again.
void TNCLRadioGroup::SetReadOnly(bool value) {
  fBaseReadOnly = value;
  const bool effective = value || !Accessible();
  FReadOnly = effective;
  SetEnabled(!effective);
  TComponentHelper::SetDataLinkReadOnlyUnlessLoading(this, FDataLink, effective);
}

void TNCLRadioGroup::CorrectAccessible() { SetReadOnly(fBaseReadOnly); }
bool TNCLRadioGroup::IsDataLinkBound() { return Bound(); }
bool TNCLRadioGroup::GetDataLinkEnabled() { return TComponentHelper::GetDataLinkEnabled(this, FDataLink); }
void TNCLRadioGroup::SetDataLinkEnabled(bool Value) { TComponentHelper::SetDataLinkEnabled(this, FDataLink, Value); }

bool TNCLRadioGroup::IsCaptionStored() const {
  auto* self = const_cast<TNCLRadioGroup*>(this);
  // A caption that only repeats the name need not be stored, and case does not count: GROUP1
  // equals Group1.
  return !self->Caption().empty() && !SameText(self->Caption(), self->Name()) && TControlHelper::IsCaptionStored(self);
}

// --- Framework ---

void TNCLRadioGroup::Loaded() {
  Items()->BeginUpdate();
  Items()->EndUpdate();
  inherited::Loaded();
  TComponentHelper::SetDataLinkReadOnly(this, FDataLink, FReadOnly);
}

void TNCLRadioGroup::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  // The link has to let go of a source being destroyed, or it would keep a dangling pointer.
  if (operation == opRemove && FDataLink && component == FDataLink->DataSource()) SetDataSource(nullptr);
}

void TNCLRadioGroup::SetName(const String& newName) {
  inherited::SetName(newName);
  if (TComponentHelper::CaptionFollowsName(this, FDataLink, Caption())) SetCaption(newName);
}

bool TNCLRadioGroup::UpdateAction(TBasicAction* action) {
  if (inherited::UpdateAction(action)) return true;
  return Bound() && FDataLink->UpdateAction(action);
}

bool TNCLRadioGroup::ExecuteAction(TBasicAction* action) {
  if (inherited::ExecuteAction(action)) return true;
  return Bound() && FDataLink->ExecuteAction(action);
}

// The sender borrows the pointer; the group still owns the link and frees it in BeforeDestruction.
void TNCLRadioGroup::CMGetDataLink(TMessage& msg) { msg.Result = Bound() ? reinterpret_cast<LRESULT>(FDataLink) : 0; }

void TNCLRadioGroup::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CM_EXIT, TNCLRadioGroup::CMExit),
                                          PM_MESSAGE(CM_GETDATALINK, TNCLRadioGroup::CMGetDataLink)});
}

TCanvas* TCustomRadioGroupHelper::GetCanvas(TCustomRadioGroup* Self) { return Self->Canvas(); }

// --- The group hook ---

TRect TNCLRadioGrouptStyleHook::GetCaptionRect(TCanvas* canvas) {
  // FrameRect measures with this font as well, so Paint has to call this method first.
  canvas->Font()->Assign(fControl->Font());
  const String text = fControl->Caption();
  const TSize size = !text.empty() || IsFrameFromTop() ? canvas->TextExtent(text) : TSize{0, canvas->TextHeight(u"Wy")};
  return Rect(10, 0, 10 + size.cx, size.cy);
}

TRect TNCLRadioGrouptStyleHook::FrameRect(TCanvas* canvas, const TRect& caption) {
  // Runs the top edge through the middle of the caption: text 15 pixels high gives 15 / 2 + 1 = 8.
  TRect box = Rect(0, canvas->TextHeight(fControl->Caption()) / 2 + 1, fControl->Width(), fControl->Height());
  if (Trim(fControl->Caption()).empty() && !IsFrameFromTop()) box.Top += caption.Height() / 2;
  return box;
}

void TNCLRadioGrouptStyleHook::Paint(TCanvas* canvas) {
  TCustomStyleServices* style = StyleServices();
  if (!style || !style->Available()) return;
  PaintBackground(canvas);
  const TRect caption = GetCaptionRect(canvas);
  const TRect box = FrameRect(canvas, caption);
  const TThemedElementDetails details =
      style->GetElementDetails(fControl->Enabled() ? tbGroupBoxNormal : tbGroupBoxDisabled);
  {
    // The cut-out in the clip region ends with this block; if it lasted, the caption drawn below
    // would be clipped away too.
    TSavedDeviceContext saved(canvas->Handle());
    // Leaves five pixels free on either side: a caption from 10 to 70 opens the frame from 5 to
    // 75, stopping at the latest 5 short of the right edge.
    if (!Trim(fControl->Caption()).empty())
      ExcludeClipRect(canvas->Handle(), std::max(caption.Left - 5, 0), caption.Top,
                      std::min(caption.Right + 5, box.Right - 5), caption.Bottom);
    style->DrawElement(canvas->Handle(), details, box);
  }
  canvas->Font()->Assign(fControl->Font());
  canvas->Font()->SetColor(OstrelColor(fControl->Enabled() ? u"acl_StyleFontColor" : u"acl_GlyphFaceEnabled"));
  DrawCondensedCaption(canvas, caption, fControl->Caption(), TextFormat({tfCenter, tfSingleLine}));
}

// --- The radio-button hook ---

TNCLCustRadioButtonStyleHook::TNCLCustRadioButtonStyleHook() { DoubleBuffered = false; }

// Example with the mark on the left, width 100, height 17 and text of 40 by 13: the mark covers 0
// to 13 across and 1 to 15 down, the text is measured within 76 and lands at 17 to 57 across and 1
// to 14 down. With the mark on the right the caption spans 3 to 83, whatever the text's width.
void TNCLCustRadioButtonStyleHook::Layout(TCanvas* canvas, TRect& element, TRect& caption) {
  const Integer w = fControl->Width(), h = fControl->Height();
  const bool right = RightAligned(fControl, Handle());
  element = right ? Rect(w - 15, 0, w, h) : Rect(0, (h - 14) / 2, 13, (h - 14) / 2 + 14);
  canvas->Font()->Assign(fControl->Font());
  String text = fControl->Text();
  // The max keeps a button narrower than 24 pixels from asking for a negative width.
  caption = Rect(0, 0, std::max(0, w - 14 - 10), h);
  canvas->TextRect(caption, text, CheckCaptionFormat(fControl, false) | TextFormat({tfCalcRect}));
  const Integer cw = caption.Width(), ch = caption.Height(), top = (h - ch) / 2;
  caption = right ? Rect(3, top, w - 14 - 3, top + ch) : Rect(14 + 3, top - 1, 14 + 3 + cw, top - 1 + ch);
}

void TNCLCustRadioButtonStyleHook::Paint(TCanvas* canvas) {
  TCustomStyleServices* style = StyleServices();
  if (!style || !style->Available() || style->IsSystemStyle()) return inherited::Paint(canvas);
  PaintBackground(canvas);
  const TThemedElementDetails details = CheckDetails();
  TRect element, caption;
  Layout(canvas, element, caption);
  style->DrawElement(canvas->Handle(), details, element);
  const bool enabled = fControl->Enabled();
  const TColor color = OstrelColor(enabled ? u"acl_StyleFontColor" : u"acl_GlyphFaceEnabled");
  canvas->Font()->SetColor(color);
  String text = fControl->Text();
  const bool focused = fControl->Focused();
  const bool checked = SendMessage(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
  if (focused || checked || MouseInControl()) {
    DrawCondensedCaption(canvas, caption, text, TextFormat({tfLeft}));
  } else {
    TRect r = caption;
    DrawControlText(canvas, details, text, r, CheckCaptionFormat(fControl, false));
  }
  if (focused) DrawCaptionFocus(canvas, style, caption, fControl->Height());
}

// --- Unit ---

void InitializeNCLRadioGroup() {
  TNCLRadioGroup::RegisterMessages();
  using G = TNCLRadioGroup;
  RegisterPublishedProperties(G::StaticClass(),
                              {PublishedProperty<G>(u"DataField", &G::DataField, &G::SetDataField),
                               PublishedProperty<G>(u"DataSource", &G::DataSource, &G::SetDataSource),
                               PublishedProperty<G>(u"ReadOnly", &G::ReadOnly, &G::SetReadOnly),
                               PublishedProperty<G>(u"Values", &G::Values, &G::SetValues)});
  TCustomStyleEngine::RegisterStyleHook(G::StaticClass(), TNCLRadioGrouptStyleHook::StaticClass());
  RegisterComponentClass<TNCLRadioGroup>();
}

// Undoes InitializeNCLRadioGroup, with the style hook going first and the message handlers last.
void FinalizeNCLRadioGroup() {
  TCustomStyleEngine::UnRegisterStyleHook(TNCLRadioGroup::StaticClass(), TNCLRadioGrouptStyleHook::StaticClass());
  UnregisterComponentFactory(TNCLRadioGroup::StaticClass());
  UnregisterPublishedProperties(TNCLRadioGroup::StaticClass());
  UnRegisterClass(TNCLRadioGroup::StaticClass());
  UnregisterMessageHandlers(TNCLRadioGroup::StaticClass());
}
