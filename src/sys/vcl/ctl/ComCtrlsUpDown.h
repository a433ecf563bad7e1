// The up-down over "msctls_updown32". Min, Max and Position live in the window (and survive
// RecreateWnd); the associated control shows the position. Included from ComCtrls.h.
#pragma once

#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/win/NativeUpDown.h"

enum TUDBtnType { btNext, btPrev };
enum TUDOrientation { udHorizontal, udVertical };
using TUDClickEvent = TMethodPtr<void(TObject*, TUDBtnType)>;

class TCustomUpDown : public TWinControl {
  PM_CLASS(TCustomUpDown, TWinControl)
 public:
  explicit TCustomUpDown(TComponent* owner = nullptr);
  Integer Min() const { return fMin; }
  void SetMin(Integer value);
  Integer Max() const { return fMax; }
  void SetMax(Integer value);
  Integer Position();
  // Kept within Min..Max.
  void SetPosition(Integer value);
  Integer Increment() const { return fIncrement; }
  void SetIncrement(Integer value) { fIncrement = value > 0 ? value : 1; }
  bool Wrap() const { return fWrap; }
  void SetWrap(bool value);
  bool ArrowKeys() const { return fArrowKeys; }
  void SetArrowKeys(bool value);
  TUDOrientation Orientation() const { return fOrientation; }
  void SetOrientation(TUDOrientation value);
  TWinControl* Associate() const { return fAssociate; }
  // The control shows the position as its text from now on.
  void SetAssociate(TWinControl* value);

  TUDClickEvent OnClick;
  TNotifyEvent OnChanging;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& msg) override;
  // The arrows moved the position (WM_VSCROLL/WM_HSCROLL reflected back from the parent).
  void Scrolled();
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void SendRange();
  Integer fMin = 0, fMax = 100, fPosition = 0, fIncrement = 1;
  bool fWrap = false, fArrowKeys = true;
  TUDOrientation fOrientation = udVertical;
  TWinControl* fAssociate = nullptr;
};

class TUpDown : public TCustomUpDown {
  PM_CLASS(TUpDown, TCustomUpDown)
 public:
  explicit TUpDown(TComponent* owner = nullptr) : TCustomUpDown(owner) {}
};

void InitializeComCtrlsUpDown();
void FinalizeComCtrlsUpDown();
