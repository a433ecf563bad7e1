// Forms and input tests: a driver over the GUI fixture, and test controls that log their
// messages and events.
#pragma once

#include <set>

#include "GuiFixture.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/testing/GuiDriver.h"

extern std::vector<String> gLog;
// The messages the test controls log (by default focus, key and dialog traffic).
extern std::set<UINT> gWatch;

#define PM_WATCHED_WNDPROC                                                                      \
  void WndProc(TMessage& msg) override {                                                        \
    if (gWatch.count(msg.Msg)) gLog.push_back(Name() + u":" + MessageName(msg.Msg));            \
    inherited::WndProc(msg);                                                                    \
  }

class TLogForm : public TForm {
  PM_CLASS(TLogForm, TForm)
 public:
  explicit TLogForm(TComponent* owner = nullptr) : TForm(owner) {}
  PM_WATCHED_WNDPROC
};

// A focusable windowed control; WM_GETDLGCODE answers DlgCode.
class TTestEdit : public TWinControl {
  PM_CLASS(TTestEdit, TWinControl)
 public:
  explicit TTestEdit(TComponent* owner = nullptr) : TWinControl(owner) {
    SetTabStop(true);
    SetBounds(0, 0, 80, 20);
  }
  static void RegisterMessages();
  LRESULT DlgCode = 0;
  String Typed;
  PM_WATCHED_WNDPROC
 protected:
  void KeyPress(Char& key) override {
    if (key >= 32) Typed += key;
    inherited::KeyPress(key);
  }
  void WMGetDlgCode(TMessage& msg) { msg.Result = DlgCode; }
};

class TTestPanel : public TCustomControl {
  PM_CLASS(TTestPanel, TCustomControl)
 public:
  explicit TTestPanel(TComponent* owner = nullptr) : TCustomControl(owner) {
    fControlStyle |= csAcceptsControls;
    SetBounds(0, 0, 200, 100);
  }
  PM_WATCHED_WNDPROC
};

// A push button: Default takes Enter, Cancel takes Esc; a click sets the form's result.
class TTestButton : public TCustomControl {
  PM_CLASS(TTestButton, TCustomControl)
 public:
  explicit TTestButton(TComponent* owner = nullptr) : TCustomControl(owner) {
    SetTabStop(true);
    SetBounds(0, 0, 75, 25);
  }
  static void RegisterMessages();
  bool Default = false, Cancel = false;
  TModalResult Result = mrNone;
  PM_WATCHED_WNDPROC
  void Click() override {
    gLog.push_back(Name() + u":Click");
    if (Result != mrNone)
      if (TCustomForm* f = GetParentForm(this)) f->SetModalResult(Result);
    inherited::Click();
  }

 protected:
  void CMDialogKey(TMessage& msg);
};

// A graphic control that logs its mouse events.
class TTestGraphic : public TGraphicControl {
  PM_CLASS(TTestGraphic, TGraphicControl)
 public:
  explicit TTestGraphic(TComponent* owner = nullptr) : TGraphicControl(owner) { SetBounds(0, 0, 50, 50); }
  PM_WATCHED_WNDPROC
  void Click() override {
    gLog.push_back(Name() + u":Click");
    inherited::Click();
  }
  void DblClick() override {
    gLog.push_back(Name() + u":DblClick");
    inherited::DblClick();
  }
};

template <class T>
T* Add(TWinControl* parent, const String& name, Integer left, Integer top) {
  T* c = New<T>(parent);
  c->SetName(name);
  c->SetLeft(left);
  c->SetTop(top);
  c->SetParent(parent);
  return c;
}

// A client point of the control's snapshot (which has its frame).
COLORREF SnapshotPixel(TControl* c, const String& name, TPoint client);

// Keys pressed one after another with their shift states; Repeated adds `key` n times.
using TKeyPresses = std::vector<std::pair<Word, TShiftState>>;
TKeyPresses Repeated(TKeyPresses keys, Word key, int n);
// An edit's case: the keys, then the first character shown, the caret and the selection.
struct TCaretCase {
  const char* Name;
  TKeyPresses Keys;
  Integer First, Caret, SelStart, SelLength;
};

class FormsFixture : public GuiFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  TLogForm* NewForm(const String& name);
  std::unique_ptr<TGuiDriver> driver;
};

// A fixture with one shown form, "F", freed after each case.
class ShownFormFixture : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    form = NewForm(u"F");
    form->Show();
  }
  void TearDown() override {
    FreeObj(form);
    FormsFixture::TearDown();
  }
  TLogForm* form = nullptr;
};

void RegisterTestControls();
