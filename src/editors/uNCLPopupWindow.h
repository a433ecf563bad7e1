// The popup an edit can own: a borderless window that drops down beside the edit, shown
// without taking the activation or the focus from the edit's form, and reporting its closing
// back to the edit.
#pragma once

#include "sys/vcl/ctl/Controls.h"

// Accept: the popup's value is to be taken.
using TCloseUpEvent = TMethodPtr<void(bool Accept)>;

class TNCLPopupWindow : public TCustomControl {
  PM_CLASS(TNCLPopupWindow, TCustomControl)
 public:
  // The owner is the edit; the popup becomes its child control.
  explicit TNCLPopupWindow(TComponent* AOwner);
  static void RegisterMessages();

  TCloseUpEvent OnCloseUp;
  virtual void DoCloseUp(bool Accept);
  virtual IPtr<IInterface> GetValue() = 0;
  virtual void SetValue(IInterface* AValue) = 0;
  virtual String GetPopupText() { return String(); }
  // Shows the popup with its top-left corner at the screen point, never activating it.
  virtual void Show(TPoint Origin);
  void Hide();
  TWinControl* Editor() const { return fEditor; }
  // The edit hands its key-downs here while the popup shows.
  void PopupKeyDown(Word& key, TShiftState shift) { KeyDown(key, shift); }
  void WndProc(TMessage& msg) override;

 protected:
  void CreateParams(TCreateParams& params) override;
  void WMMouseActivate(TMessage& msg);
  void PopupMouseUp(TObject* sender, TMouseButton button, TShiftState shift, Integer x, Integer y);

  TWinControl* fEditor;
};

void InitializeNCLPopupWindow();
void FinalizeNCLPopupWindow();
