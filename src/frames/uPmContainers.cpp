/*
 * Moves parts of a hosted form into its host and back. SetActive is the gate: it flips the flag,
 * then the concrete pin's DoSetActive reparents its control or merges its menu. Exchanging or
 * clearing a part deactivates the pin first, so the part goes back before the pin forgets it. A
 * list is itself a pin, so one switch on it reaches its members in index order.
 */
#include "frames/uPmContainers.h"

#include <exception>

#include "controls/iNCLDialogs.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmCustomContainerPin)
PM_CLASS_IMPL(TPmContainerPinList)
PM_CLASS_IMPL(TPmControlContainerPin)
PM_CLASS_IMPL(TPmCustomMenuContainerPin)
PM_CLASS_IMPL(TPmMenuContainerPin)

// --- TPmCustomContainerPin ---

void TPmCustomContainerPin::BeforeDestruction() {
  try {
    Reset();
  } catch (...) {
    // Nothing may leave a destructor; the part stays where the failed move left it.
  }
  inherited::BeforeDestruction();
}

void TPmCustomContainerPin::SetActive(bool Value) {
  if (Value == fActive) return;
  // The flag changes before the move, so a nested call with the same value returns at once. If a
  // switch from false to true raises, the guard sets the flag to !true, which is false again.
  fActive = Value;
  TScopeExit onFailure([&] { fActive = !Value; });
  DoSetActive(Value);
  onFailure.Dismiss();
}

void TPmCustomContainerPin::Reset() { SetActive(false); }

// --- TPmContainerPinList ---

TPmContainerPinList::TPmContainerPinList(bool AutoDelete)
    : fPins(CFxCollectionsFactory<TPmCustomContainerPin*>::NewList()), fAutoDelete(AutoDelete) {}

void TPmContainerPinList::BeforeDestruction() {
  try {
    Reset();
  } catch (...) {
  }
  fDestroying = true;
  inherited::BeforeDestruction();
}

Integer TPmContainerPinList::Add(TPmCustomContainerPin* APin) { return fPins->Add(APin); }

void TPmContainerPinList::Release(TPmCustomContainerPin* APin) { fPins->Remove(APin); }

void TPmContainerPinList::Delete(Integer AIndex) {
  // Fetched first, because after the removal the index names another pin or none. Freeing comes
  // last, so the list holds no dangling pointer while the pin puts its part back.
  TPmCustomContainerPin* pin = fPins->GetItem(AIndex);
  fPins->Delete(AIndex);
  FreeObj(pin);
}

void TPmContainerPinList::DeleteAll() {
  while (Count() > 0) Delete(Count() - 1);
}

TPmCustomContainerPin* TPmContainerPinList::GetPin(Integer AIndex) { return fPins->GetItem(AIndex); }

Integer TPmContainerPinList::Count() { return fPins->GetCount(); }

void TPmContainerPinList::Reset() {
  // The inherited Reset stops at the first member that raises. With pins 0, 1 and 2 and a failure
  // in 1, pin 2 is still active afterwards, and the steps below reach it. The first error is kept
  // and raised at the end.
  std::exception_ptr error;
  try {
    inherited::Reset();
  } catch (...) {
    error = std::current_exception();
  }
  if (!fDestroying) {
    if (fAutoDelete) {
      DeleteAll();
    } else {
      for (Integer i = 0; i < Count(); ++i) {
        try {
          GetPin(i)->Reset();
        } catch (...) {
          if (!error) error = std::current_exception();
        }
      }
    }
  }
  if (error) std::rethrow_exception(error);
}

bool TPmContainerPinList::ContainsObject(TObject* AObject) {
  for (Integer i = 0; i < Count(); ++i)
    if (GetPin(i)->ContainsObject(AObject)) return true;
  return false;
}

bool TPmContainerPinList::ContainsControl(TControl* AControl) {
  for (Integer i = 0; i < Count(); ++i)
    if (GetPin(i)->ContainsControl(AControl)) return true;
  return false;
}

void TPmContainerPinList::DoSetActive(bool AActive) {
  for (Integer i = 0; i < Count(); ++i) GetPin(i)->SetActive(AActive);
}

// --- TPmControlContainerPin ---

namespace {
// Children first, in index order, then the control itself.
void NotifyRecreate(TControl* AControl) {
  // Windows destroys child windows with their parent, so the children get the message while their
  // handles still exist. A control without a window gets the message only.
  auto* win = dynamic_cast<TWinControl*>(AControl);
  if (win)
    for (Integer i = 0; i < win->ControlCount(); ++i) NotifyRecreate(win->Controls(i));
  AControl->Perform(PM_CONTAINER_RECREATE, 0, 0);
  if (win) TWinControlHelper::DestroyHandleForRecreate(win);
}
}  // namespace

void TPmControlContainerPin::SetControl(TControl* Value) {
  if (Value == fControl) return;
  // Must run while fControl and fParent still hold the old pair, since DoSetActive reads both to
  // put the control back.
  SetActive(false);
  fParent = nullptr;
  fControl = Value;
  if (Value) fParent = Value->Parent();
}

void TPmControlContainerPin::Reset() {
  inherited::Reset();
  SetControl(nullptr);
}

bool TPmControlContainerPin::ContainsObject(TObject* AObject) {
  if (!fControl || !AObject) return false;
  if (AObject == fControl) return true;
  auto* win = dynamic_cast<TWinControl*>(fControl);
  auto* control = dynamic_cast<TControl*>(AObject);
  return win && control && TWinControlHelper::ContainsControlDeep(win, control);
}

void TPmControlContainerPin::DoSetActive(bool AActive) {
  // Without a control only the flag changes. A control set later starts inactive, as SetControl
  // deactivates the pin.
  if (!fControl) return;
  if (AActive) {
    fControl->SetParent(fHostControl);
    return;
  }
  fControl->SetParent(fParent);
  if (fParent) NotifyRecreate(fParent);
}

// --- TPmCustomMenuContainerPin ---

void TPmCustomMenuContainerPin::SetMenu(TMenu* Value) {
  if (Value == fMenu) return;
  SetActive(false);
  fMenu = Value;
}

void TPmCustomMenuContainerPin::Reset() {
  inherited::Reset();
  SetMenu(nullptr);
}

bool TPmCustomMenuContainerPin::ContainsObject(TObject* AObject) {
  if (!fMenu || !AObject) return false;
  for (auto* item = dynamic_cast<TMenuItem*>(AObject); item; item = item->Parent())
    if (item == fMenu->Items()) return true;
  return false;
}

// --- TPmMenuContainerPin ---

void TPmMenuContainerPin::DoSetActive(bool AActive) {
  TMenu* menu = Menu();
  // Leaving here without a menu keeps UnMerge from undoing a merge that another pin made.
  if (!menu) return;
  if (AActive)
    As<TPmMainMenu>(HostMenu())->Merge(menu);
  else
    As<TPmMainMenu>(HostMenu())->UnMerge();
}
