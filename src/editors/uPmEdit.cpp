#include "editors/uPmEdit.h"

#include "editors/iPmValidationCharObject.h"
#include "sys/system/PropInfo.h"

PM_CLASS_IMPL(TNCLEdit)
PM_CLASS_IMPL(TPmEdit)

bool TPmEdit::IsValidInputChar(Char Key) {
  if (!inherited::IsValidInputChar(Key)) return false;
  IPtr<IPmValidationCharObject> validation;
  if (Bound() && Supports(static_cast<TObject*>(fDataLink->DataSet()), validation))
    return validation->IsValidChar(fDataLink->FieldName(), Key);
  return true;
}

namespace {
// The published list of the edits (the ancestors' own come through their registrations).
void RegisterEditProperties() {
  using E = TNCLCustButtonedEdit;
  RegisterPublishedProperties(
      TNCLCustEdit::StaticClass(),
      {PublishedProperty<TNCLCustEdit>(u"DataField", &TNCLCustEdit::DataField, &TNCLCustEdit::SetDataField),
       PublishedProperty<TNCLCustEdit>(u"ReadOnly", &TNCLCustEdit::ReadOnly, &TNCLCustEdit::SetReadOnly)});
  RegisterPublishedProperties(E::StaticClass(), {});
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
  for (TClass c : {TPmEdit::StaticClass(), TNCLEdit::StaticClass(), TNCLCustButtonedEdit::StaticClass(),
                   TNCLCustEdit::StaticClass()})
    UnregisterPublishedProperties(c);
}
