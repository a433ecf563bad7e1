// The controls' tests: the headless GUI on a virtual clock, a driver, and fakes of the page
// control and tab sheet of the editors' layer.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/TestSupport.h"
#include "controls/iControls.h"
#include "common/ScreenBackend.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/gfx/TextMeasure.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/testing/GuiDriver.h"

extern std::vector<String> gLog;

// Two monitors: the primary 1920x1080 (work area 1040 high) and 1280x1024 on its right.
std::vector<TMonitorInfo> TwoMonitors();

class ControlsFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::unique_ptr<TVirtualClock> clock;
  std::unique_ptr<TGuiDriver> driver;

 private:
  std::unique_ptr<IGuiBackend> fPrevious;
  TFixedTextMeasurer fMeasurer;
  ITextMeasurer* fPreviousMeasurer = nullptr;
};

// Answers I (and the IPmWinControl it extends) on a windowed control, as the editors'
// controls do.
template <class I>
class TWinControlWith : public TCustomControl, public I {
 public:
  explicit TWinControlWith(TComponent* owner) : TCustomControl(owner) { fControlStyle |= csAcceptsControls; }
  HRESULT QueryInterface(const TGUID& iid, void** obj) override { return TCustomControl::QueryInterface(iid, obj); }
  Integer _AddRef() override { return -1; }
  Integer _Release() override { return -1; }
  bool GetInterface(const TGUID& iid, void** obj) override {
    if (iid == I::IID || iid == IPmWinControl::IID) {
      *obj = static_cast<I*>(this);
      return true;
    }
    return TCustomControl::GetInterface(iid, obj);
  }
  TWinControl* GetParent() override { return Parent(); }
  void SetParent(TWinControl* AValue) override { TCustomControl::SetParent(AValue); }
  TWinControl* GetControl() override { return this; }
  String TabbedParentPath() override;
  bool IsOnVisiblePage() override;
};

class TFakeTabSheet;

class TFakePageControl : public TWinControlWith<INCLPageControl> {
 public:
  using TWinControlWith::TWinControlWith;
  bool PmSetActivePage(INCLTabSheet* APage) override;
  IPtr<INCLTabSheet> GetActivePage() override;
  void SetActivePage(INCLTabSheet* AValue) override { PmSetActivePage(AValue); }
  TFakeTabSheet* Active = nullptr;
  bool RefuseChange = false;
};

class TFakeTabSheet : public TWinControlWith<INCLTabSheet> {
 public:
  using TWinControlWith::TWinControlWith;
  IPtr<INCLPageControl> GetPageControl() override;
};

// A form on screen with a page control of two sheets ("pc.ts1" active, "pc.ts2").
struct TPagesForm {
  explicit TPagesForm(bool siteFormOwner = false);
  ~TPagesForm();
  TForm* Form;
  TFakePageControl* Pages;
  TFakeTabSheet* Sheet1;
  TFakeTabSheet* Sheet2;
};
