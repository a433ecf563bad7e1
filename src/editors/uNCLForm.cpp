/*
 * Registers the form class together with its published caption switch, and at shutdown removes the
 * factory and the property before the class itself.
 */
#include "editors/uNCLForm.h"

#include "sys/system/PropInfo.h"

PM_CLASS_IMPL(TNCLForm)

void InitializeNCLForm() {
  using F = TNCLForm;
  RegisterPublishedProperties(
      F::StaticClass(), {PublishedProperty<F>(u"SuppressIconAndTitle", &F::SuppressIconAndTitle, &F::SetSuppressIconAndTitle)});
  RegisterComponentClass<TNCLForm>();
}

void FinalizeNCLForm() {
  UnregisterComponentFactory(TNCLForm::StaticClass());
  UnregisterPublishedProperties(TNCLForm::StaticClass());
  UnRegisterClass(TNCLForm::StaticClass());
}
