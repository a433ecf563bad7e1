// Container pins: each moves one part of a hosted form (its menu, panel or status bar) into
// the hosting form while Active, and back when not; a pin list switches many at once.
#pragma once

#include "editors/uNCLMainMenu.h"
#include "runtime/iGenericsCollections.h"
#include "sys/vcl/ctl/Controls.h"

// Sent to the former parent's tree after a control went back: controls with windowed helpers
// of their own drop them, since the handles are recreated.
constexpr UINT PM_CONTAINER_RECREATE = 11023;

class TPmCustomContainerPin : public TObject {
  PM_CLASS(TPmCustomContainerPin, TObject)
 public:
  // A pin freed while active puts its part back.
  void BeforeDestruction() override;
  bool Active() const { return fActive; }
  // A switch that raises leaves Active as it was before.
  void SetActive(bool Value);
  virtual void Reset();
  virtual bool ContainsObject(TObject* AObject) { return false; }
  virtual bool ContainsControl(TControl* AControl) { return false; }

 protected:
  virtual void DoSetActive(bool AActive) = 0;

 private:
  bool fActive = false;
};

// Does not own its pins by itself: Delete and DeleteAll free them, Release does not.
class TPmContainerPinList : public TPmCustomContainerPin {
  PM_CLASS(TPmContainerPinList, TPmCustomContainerPin)
 public:
  explicit TPmContainerPinList(bool AutoDelete = false);
  // Deactivates; frees no pin.
  void BeforeDestruction() override;
  Integer Add(TPmCustomContainerPin* APin);
  void Release(TPmCustomContainerPin* APin);
  void Delete(Integer AIndex);
  // Last to first.
  void DeleteAll();
  TPmCustomContainerPin* GetPin(Integer AIndex);
  Integer Count();
  // Deactivates, then frees the pins (AutoDelete) or resets each; every member is reached even
  // when one raises.
  void Reset() override;
  bool ContainsObject(TObject* AObject) override;
  bool ContainsControl(TControl* AControl) override;

 protected:
  void DoSetActive(bool AActive) override;

 private:
  IPtr<IPmList<TPmCustomContainerPin*>> fPins;
  bool fAutoDelete;
  bool fDestroying = false;
};

class TPmControlContainerPin : public TPmCustomContainerPin {
  PM_CLASS(TPmControlContainerPin, TPmCustomContainerPin)
 public:
  explicit TPmControlContainerPin(TWinControl* AHostControl) : fHostControl(AHostControl) {}
  TWinControl* HostControl() const { return fHostControl; }
  TControl* Control() const { return fControl; }
  // Deactivates first; remembers the control's parent as the place to go back to.
  void SetControl(TControl* Value);
  void Reset() override;
  bool ContainsObject(TObject* AObject) override;
  bool ContainsControl(TControl* AControl) override { return ContainsObject(AControl); }

 protected:
  void DoSetActive(bool AActive) override;

 private:
  TWinControl* fHostControl;
  TControl* fControl = nullptr;
  TWinControl* fParent = nullptr;
};

class TPmCustomMenuContainerPin : public TPmCustomContainerPin {
  PM_CLASS(TPmCustomMenuContainerPin, TPmCustomContainerPin)
 public:
  explicit TPmCustomMenuContainerPin(TMenu* AHostMenu) : fHostMenu(AHostMenu) {}
  TMenu* HostMenu() const { return fHostMenu; }
  TMenu* Menu() const { return fMenu; }
  void SetMenu(TMenu* Value);
  void Reset() override;
  // The pinned menu's root item or any item below it.
  bool ContainsObject(TObject* AObject) override;

 private:
  TMenu* fHostMenu;
  TMenu* fMenu = nullptr;
};

// Merges its menu into the host's main menu; deactivating undoes the most recent merge there.
class TPmMenuContainerPin : public TPmCustomMenuContainerPin {
  PM_CLASS(TPmMenuContainerPin, TPmCustomMenuContainerPin)
 public:
  explicit TPmMenuContainerPin(TPmMainMenu* AHostMenu) : TPmCustomMenuContainerPin(AHostMenu) {}

 protected:
  void DoSetActive(bool AActive) override;
};
