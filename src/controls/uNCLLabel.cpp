/*
 * Joins a label to one dataset field through a link object and keeps caption, font and size in
 * step with it. A change in the data reaches DataChange, which writes the field's display text
 * into the caption; painting then uses that caption, except for replicated copies, which read the
 * field again. The link is made on the first write of a source or field name and freed with the
 * label. Link look, turned text and panel colour all write to the same Font, so the order in which
 * they run decides the result.
 */
#include "controls/uNCLLabel.h"

#include "controls/iNCLControlOverrideDisableAlign.h"
#include "controls/iOstrelStylesACeManager.h"
#include "controls/uNCLPanel.h"
#include "controls/uPmComponentHelpers.h"
#include "sys/data/DB.h"
#include "sys/data/DBConsts.h"
#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/ctl/ActnList.h"

PM_CLASS_IMPL(TNCLCustLabel)
PM_CLASS_IMPL(TNCLLabel)

namespace {
// Font orientation counts tenths of a degree anticlockwise, so 900 makes the text read upwards and
// 2700 downwards.
constexpr Integer kOrientationDown = 2700, kOrientationUp = 900;
}  // namespace

TNCLCustLabel::TNCLCustLabel(TComponent* owner) : TImplements(owner) {
  fControlStyle |= csReplicatable;
  SetAutoSize(true);
  SetShowAccelChar(true);
  // Styles must not recolour the text: the panel or the link look decides it.
  SetStyleElements(StyleElements() & ~seFont);
}

TNCLCustLabel::~TNCLCustLabel() { FreeDataLink(); }

void TNCLCustLabel::FreeDataLink() { FreeAndNil(FDataLink); }

// --- The link ---

void TNCLCustLabel::CreateDataLink() {
  // Both property setters call this first, so a second call must keep the existing link. The
  // method is virtual and a descendant may put in another kind of link, which is why later code
  // tests the type before using field members.
  if (FDataLink) return;
  auto* link = New<TPmFieldDataLink>();
  link->SetControl(this);
  link->OnDataChange = {this, &TNCLCustLabel::DataChange};
  FDataLink = link;
}

TDataSource* TNCLCustLabel::DataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }

void TNCLCustLabel::SetDataSource(TDataSource* value) {
  CreateDataLink();
  // The old source's notification is withdrawn before the link moves on, so one that is no longer
  // used does not report its end here. Setting the same source again removes the notification and
  // then adds it back.
  if (TDataSource* old = FDataLink->DataSource()) old->RemoveFreeNotification(this);
  FDataLink->SetDataSource(value);
  if (value) {
    value->FreeNotification(this);
    // Field data may hold a plain ampersand. With accelerators on, "A&B" would be painted as "AB"
    // with the B underlined.
    SetShowAccelChar(false);
  }
}

String TNCLCustLabel::DataField() const {
  auto* link = dynamic_cast<TPmFieldDataLink*>(FDataLink);
  return link ? link->FieldName() : String();
}

void TNCLCustLabel::SetDataField(const String& value) {
  CreateDataLink();
  auto* link = dynamic_cast<TPmFieldDataLink*>(FDataLink);
  if (!link) throw EInvalidCast(u"Invalid class typecast");
  link->SetFieldName(value);
  if (!value.empty()) SetShowAccelChar(false);
}

bool TNCLCustLabel::BoundFieldLink() const {
  // The type test comes first, so a missing link or one of another type gives false without asking
  // further. Field, DataChange and GetLabelText rely on this before their unchecked casts. The
  // const_cast is there because IsDataLinkBound is not const.
  return dynamic_cast<TPmFieldDataLink*>(FDataLink) && const_cast<TNCLCustLabel*>(this)->IsDataLinkBound();
}

TField* TNCLCustLabel::Field() const {
  return BoundFieldLink() ? static_cast<TPmFieldDataLink*>(FDataLink)->Field() : nullptr;
}

// Needs a link that is a TPmFieldDataLink; callers check BoundFieldLink first. The access test
// stands before any read of the value, so a refused field shows only the asterisks.
String TNCLCustLabel::FieldText() {
  TField* field = static_cast<TPmFieldDataLink*>(FDataLink)->Field();
  if (!field) return (ComponentState() & csDesigning) ? Name() : String();
  if (!TComponentHelper::IsDataLinkFieldAccessible(this, FDataLink)) return u"*****";
  const TFieldType type = field->DataType();
  // A date of zero would print as 30 December 1899, so it counts as empty. Time fields are left
  // out because zero there is midnight, a real value.
  if ((type == ftDate || type == ftDateTime) && field->AsDateTime() == 0) return String();
  return field->DisplayText();
}

void TNCLCustLabel::DataChange(TObject*) {
  if (BoundFieldLink()) SetCaption(FieldText());
}

String TNCLCustLabel::GetLabelText() {
  if (!BoundFieldLink()) return inherited::GetLabelText();
  // A control grid paints one label for several records. Such a copy must read the field of the
  // record being painted, as the caption holds the text of the last DataChange.
  return (ControlState() & csPaintCopy) ? FieldText() : Caption();
}

bool TNCLCustLabel::IsDataLinkBound() { return TComponentHelper::IsDataLinkBound(this, FDataLink); }
bool TNCLCustLabel::GetDataLinkEnabled() { return TComponentHelper::GetDataLinkEnabled(this, FDataLink); }
void TNCLCustLabel::SetDataLinkEnabled(bool Value) { TComponentHelper::SetDataLinkEnabled(this, FDataLink, Value); }

bool TNCLCustLabel::IsCaptionStored() {
  return TComponentHelper::IsDataCaptionStored(this, FDataLink, Caption()) && TControlHelper::IsCaptionStored(this);
}

void TNCLCustLabel::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  // Runs while the source is being destroyed. Without it the link would keep a pointer to a dead
  // object.
  if (operation == opRemove && FDataLink && component == FDataLink->DataSource()) SetDataSource(nullptr);
}

void TNCLCustLabel::CMGetDataLink(TMessage& msg) {
  // The sender gets a borrowed pointer: the label still owns the link. An unbound link is answered
  // with 0, even if the object exists.
  msg.Result = IsDataLinkBound() ? reinterpret_cast<LRESULT>(FDataLink) : 0;
}

// A bound link has the last word, but only on what the label itself accepted.
bool TNCLCustLabel::ExecuteAction(TBasicAction* action) {
  const bool own = inherited::ExecuteAction(action);
  if (!IsDataLinkBound()) return own;
  return own && FDataLink->ExecuteAction(action);
}

bool TNCLCustLabel::UpdateAction(TBasicAction* action) {
  const bool own = inherited::UpdateAction(action);
  if (!IsDataLinkBound()) return own;
  return own && FDataLink->UpdateAction(action);
}

// The layer shows no right-to-left text: neither the label nor its field asks for it.
bool TNCLCustLabel::UseRightToLeftAlignment() const { return false; }

// --- Look ---

void TNCLCustLabel::SetStyle(TNCLCustLabelStyle value) {
  if (FStyle == value) return;
  FStyle = value;
  if (value == lsLink && !(ComponentState() & csDesigning)) ApplyLinkLook();
}

void TNCLCustLabel::ApplyLinkLook() {
  IPtr<IPmOstrelStyleManagerACe> manager = PmOstrelStyleManager();
  // Raised before cursor or font are touched, so a missing style manager leaves the look as it
  // was. Underline is added to the styles already set, so bold text stays bold.
  if (!manager) RaiseIntfCastError();
  SetCursor(crHandPoint);
  Font()->SetStyle(Font()->Style() | (1u << fsUnderline));
  Font()->SetColor(manager->GetOSTRELColor(u"acl_LabelLink"));
  Repaint();
}

void TNCLCustLabel::WMStyleRefresh(TMessage&) {
  if (FStyle == lsLink) ApplyLinkLook();
}

void TNCLCustLabel::SetVerticalDown(bool value) {
  if (fVerticalDown == value) return;
  fVerticalDown = value;
  // The other flag is cleared directly. Going through its setter would also reset the orientation.
  // Writing false to a flag that is already false returns early, so it cannot straighten text
  // turned by the other one.
  if (value) fVerticalUp = false;
  Font()->SetOrientation(value ? kOrientationDown : 0);
  Invalidate();
}

void TNCLCustLabel::SetVerticalUp(bool value) {
  if (fVerticalUp == value) return;
  fVerticalUp = value;
  if (value) fVerticalDown = false;
  Font()->SetOrientation(value ? kOrientationUp : 0);
  Invalidate();
}

// Only a panel that prescribes a colour changes the font; leaving it keeps that colour.
void TNCLCustLabel::ApplyPanelFontColor() {
  IPtr<IPmLabelOnPanel> panel;
  TColor color = clNone;
  if (Parent() && ObjSupports(Parent(), panel) && panel->GetLabelFontColor(color)) Font()->SetColor(color);
}

void TNCLCustLabel::SetParent(TWinControl* value) {
  inherited::SetParent(value);
  ApplyPanelFontColor();
}

void TNCLCustLabel::Loaded() {
  inherited::Loaded();
  if (ComponentState() & csDesigning) DataChange(this);
  // Done again after loading, because a font read from the form's stream may have replaced the
  // colour set in SetParent.
  ApplyPanelFontColor();
}

void TNCLCustLabel::SetName(const String& newName) {
  // The layer's controls keep their caption on rename; a label's caption that shows the old
  // name follows the new one.
  const String oldName = Name();
  // Must be worked out before the inherited call changes the name. Renaming "Label1" to "lblTotal"
  // takes the caption along only if it still reads "Label1"; while loading, the caption comes from
  // the stream and is left alone.
  const bool follows = !oldName.empty() && Caption() == oldName && !(ComponentState() & csLoading);
  inherited::SetName(newName);
  if (follows) SetCaption(newName);
  if (TComponentHelper::CaptionFollowsName(this, FDataLink, Caption())) SetCaption(newName);
}

// --- Size ---

void TNCLCustLabel::SetAutoSize(bool value) {
  if (value && IsDataLinkBound() && FDataLink->DataSourceFixed()) DatabaseError(DBConsts::SDataSourceFixed);
  inherited::SetAutoSize(value);
}

// Turned text: across is the text's height, along is its width.
void TNCLCustLabel::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  if (AutoSize() && (fVerticalDown || fVerticalUp)) {
    TCanvas* c = Canvas();
    c->Font()->Assign(Font());
    // Measured unturned: text 80 wide and 16 high gives a label 16 wide and 80 high, whatever size
    // the caller passed.
    c->Font()->SetOrientation(0);
    const String text = Caption();
    width = c->TextHeight(text);
    height = c->TextWidth(text);
  }
  inherited::SetBounds(left, top, width, height);
}

// A container that manages its own aligning also scales what it holds.
void TNCLCustLabel::ChangeScale(Integer M, Integer D) {
  for (TWinControl* p = Parent(); p; p = p->Parent())
    if (TControlHelper::ObjectSupports(p, INCLControlOverrideAlign::IID)) return;
  inherited::ChangeScale(M, D);
}

// --- Unit ---

void TNCLCustLabel::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CM_GETDATALINK, TNCLCustLabel::CMGetDataLink),
                                          PM_MESSAGE(WM_NCL_STYLEREFRESH, TNCLCustLabel::WMStyleRefresh)});
}

namespace {
const TTypeInfo* LabelStyleTypeInfo() {
  // The names must stand in the order of the enum's values. The object is static because its
  // address is handed out.
  static const TTypeInfo t = MakeEnumTypeInfo(u"TNCLCustLabelStyle", {u"lsDefault", u"lsLink"});
  return &t;
}

void RegisterProperties() {
  using T = TNCLCustLabel;
  RegisterPublishedProperties(
      T::StaticClass(),
      {PublishedProperty<T>(u"DataField", &T::DataField, &T::SetDataField),
       PublishedProperty<T>(u"DataSource", &T::DataSource, &T::SetDataSource),
       PublishedProperty<T>(u"VerticalUp", &T::VerticalUp, &T::SetVerticalUp),
       PublishedProperty<T>(u"VerticalDown", &T::VerticalDown, &T::SetVerticalDown),
       PublishedProperty<T>(u"Style", LabelStyleTypeInfo(), &T::Style, &T::SetStyle)});
  RegisterPublishedProperties(TNCLLabel::StaticClass(), {});
}
}  // namespace

void InitializeNCLLabel() {
  TNCLCustLabel::RegisterMessages();
  RegisterProperties();
  RegisterClass(TNCLCustLabel::StaticClass());
  RegisterClass(TNCLLabel::StaticClass());
  RegisterComponentClass<TNCLLabel>();
}

void FinalizeNCLLabel() {
  // Undoes the set-up with the descendant before its base, and the message handlers last.
  for (TClass cls : {TNCLLabel::StaticClass(), TNCLCustLabel::StaticClass()}) {
    UnregisterPublishedProperties(cls);
    UnregisterComponentFactory(cls);
    UnRegisterClass(cls);
  }
  UnregisterMessageHandlers(TNCLCustLabel::StaticClass());
}
