/*
 * Gives the edits their published properties and filters typed characters through the bound data
 * set. A character passes TPmEdit only when the inherited check and DataSetAcceptsChar both allow
 * it; the latter is a free function taking the base edit, so other edit classes can apply the same
 * rule. InitializePmEdit sets up property lists, style hooks and component classes, and
 * FinalizePmEdit takes them down again.
 */
#include "editors/uPmEdit.h"

#include "controls/iPmValidationCharObject.h"
#include "sys/system/PropInfo.h"

PM_CLASS_IMPL(TNCLEdit)
PM_CLASS_IMPL(TPmEdit)

bool DataSetAcceptsChar(TNCLCustEdit* AEdit, Char AKey) {
  IPtr<IPmValidationCharObject> validation;
  TPmFieldDataLink* link = AEdit->DataLink();
  // The bound test stands before the link is dereferenced. An unbound edit, or a data set without
  // the validation interface, falls through to True, so missing support never blocks typing.
  if (AEdit->IsDataLinkBound() && Supports(static_cast<TObject*>(link->DataSet()), validation))
    return validation->IsValidChar(link->FieldName(), AKey);
  return true;
}

bool TPmEdit::IsValidInputChar(Char Key) { return inherited::IsValidInputChar(Key) && DataSetAcceptsChar(this, Key); }

namespace {
// The published list of the edits (the layer's edit registers MaxLength, the masked edit
// EditMask; the control's own come through their registrations).
void RegisterEditProperties() {
  using E = TNCLCustEdit;
  using B = TNCLCustButtonedEdit;
  // Static because its address is handed to the registration and must stay valid after this
  // function returns.
  static const TTypeInfo charCase = MakeEnumTypeInfo(u"TEditCharCase", {u"ecNormal", u"ecUpperCase", u"ecLowerCase"});
  // PasswordChar goes through casts because it is published as an Integer: an asterisk reads as
  // 42, and writing 42 sets it back. OnChange is a plain member, so its setter is a lambda that
  // assigns it.
  RegisterPublishedProperties(
      E::StaticClass(),
      {PublishedProperty<E>(u"DataField", &E::DataField, &E::SetDataField),
       PublishedProperty<E>(u"DataSource", &E::DataSource, &E::SetDataSource),
       PublishedProperty<E>(u"ReadOnly", &E::ReadOnly, &E::SetReadOnly),
       PublishedProperty<E>(u"AutoSelect", &E::AutoSelect, &E::SetAutoSelect),
       PublishedProperty<E>(u"CharCase", &charCase, &E::CharCase, &E::SetCharCase),
       PublishedProperty<E>(u"PasswordChar", [](const E* e) { return static_cast<Integer>(e->PasswordChar()); },
                            [](E* e, Integer v) { e->SetPasswordChar(static_cast<Char>(v)); }),
       PublishedProperty<E>(u"OnChange", &E::OnChange, [](E* e, const TNotifyEvent& v) { e->OnChange = v; })});
  RegisterPublishedProperties(
      B::StaticClass(),
      {PublishedProperty<B>(u"Button", &B::Button, &B::SetButton),
       PublishedProperty<B>(u"BevelInner", BevelCutTypeInfo(), &B::BevelInner, &B::SetBevelInner),
       PublishedProperty<B>(u"BevelOuter", BevelCutTypeInfo(), &B::BevelOuter, &B::SetBevelOuter),
       PublishedProperty<B>(u"BevelWidth", &B::BevelWidth, &B::SetBevelWidth),
       PublishedProperty<B>(u"BevelKind", BevelKindTypeInfo(), &B::BevelKind, &B::SetBevelKind),
       PublishedProperty<B>(u"BevelEdges", BevelEdgesTypeInfo(), &B::BevelEdges, &B::SetBevelEdges),
       PublishedProperty<B>(u"BorderStyle", BorderStyleTypeInfo(), &B::BorderStyle, &B::SetBorderStyle),
       PublishedProperty<B>(u"OnButtonClick", &B::OnButtonClick,
                            [](B* b, const TNotifyEvent& v) { b->OnButtonClick = v; })});
  using N = TNCLEditButton;
  // Width is given a getter and no setter here, unlike Hint.
  RegisterPublishedProperties(N::StaticClass(), {PublishedProperty<N>(u"Hint", &N::Hint, &N::SetHint),
                                                 PublishedProperty<N>(u"Width", &N::Width)});
  RegisterPublishedProperties(TNCLEdit::StaticClass(), {});
  RegisterPublishedProperties(TPmEdit::StaticClass(), {});
}
}  // namespace

void InitializePmEdit() {
  RegisterEditProperties();
  for (TClass c : {TNCLEdit::StaticClass(), TPmEdit::StaticClass()})
    TCustomStyleEngine::RegisterStyleHook(c, TNCLCustEditStyleHook::StaticClass());
  RegisterComponentClass<TNCLEdit>();
  RegisterComponentClass<TPmEdit>();
}

void FinalizePmEdit() {
  for (TClass c : {TNCLEdit::StaticClass(), TPmEdit::StaticClass()}) {
    TCustomStyleEngine::UnRegisterStyleHook(c, TNCLCustEditStyleHook::StaticClass());
    UnregisterComponentFactory(c);
    UnRegisterClass(c);
  }
  // This list is longer than the one above because RegisterEditProperties also registers
  // properties for the two base edits and the button, which get no style hook or component class
  // here. Derived classes go before their bases.
  for (TClass c : {TPmEdit::StaticClass(), TNCLEdit::StaticClass(), TNCLCustButtonedEdit::StaticClass(),
                   TNCLCustEdit::StaticClass(), TNCLEditButton::StaticClass()})
    UnregisterPublishedProperties(c);
}
