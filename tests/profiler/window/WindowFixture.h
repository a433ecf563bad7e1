// The profiler window's tests: one 1920x1080 screen at 96 DPI, the test driver, recorded
// dialogs and message boxes, and areas whose classes come from a repository of one class.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "appservices/iAppContextGlobal.h"
#include "appservices/uAppContext.h"
#include "appservices/uInteractiveACe.h"
#include "backend/uDescriptors.h"
#include "common/ScreenBackend.h"
#include "common/TestSupport.h"
#include "profiler/RecordingFixture.h"
#include "profiler/iProfilerAreas.h"
#include "runtime/iZOZGuids.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/Dialogs.h"
#include "sys/vcl/gfx/PangoMeasurer.h"
#include "sys/vcl/gfx/TextMeasure.h"
#include "sys/vcl/testing/GuiDriver.h"

namespace profwin {

// The repository's one class, "Orders": SQL commands for loading and saving, the class action
// 3 "UPDATE O SET N = N + 1" named "Renumber", the class action 5 "{sql}" unnamed.
inline const TGUID kOrders = ZOZGuid::ToGuid(u"{1B4E28BA-2FA1-11D2-883F-0016D3CCA427}");
inline String Orders() { return ZOZGuid::Pack(kOrders); }

using proftest::RepoContext;

template <class Area>
class TRepoArea : public Area {
 public:
  TRepoArea() : fSql(New<TPmPersistSQLClassDescriptor>(RepoContext())) {
    fSql->SetName(u"Orders");
    fSql->SetCmdSelect(u"SELECT * FROM O");
    fSql->SetCmdUpdate(u"UPDATE O SET A = :A");
    fSql->SetCmdClassAction(3, u"UPDATE O SET N = N + 1");
    fSql->SetCmdClassActionName(3, u"Renumber");
    fSql->SetCmdClassAction(5, u"  {sql} ");
  }
  ~TRepoArea() override { FreeObj(fSql); }

 protected:
  bool FindClassName(const TGUID& id, String& name) override {
    if (id != kOrders) return false;
    name = u"Orders";
    return true;
  }
  TPmPersistSQLClassDescriptor* OpenSQLClass(const TGUID& id) override { return id == kOrders ? fSql : nullptr; }

 private:
  TPmPersistSQLClassDescriptor* fSql;
};

struct GuiTest : ::testing::Test {
  void SetUp() override {
    previous = SetGuiBackend(std::make_unique<TScreenBackend>(
        std::vector<TMonitorInfo>{{Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1040), true}}, 96));
    previousMeasurer = SetTextMeasurer(&measurer);
    previousDialogs = SetCommonDialogProvider(&dialogs);
    driver = std::make_unique<TGuiDriver>();
    global = GetGlobalApplicationContext();
    AsIntf<IPmApplicationContextInternals>(global)->RegisterExtension(
        IPmInteractiveACe::IID, IPtr<IPmInteractiveACe>(New<TPmInteractiveACe>()).get());
  }
  void TearDown() override {
    BeforeGuiTearDown();
    AsIntf<IPmApplicationContextInternals>(global)->UnregisterExtension(IPmInteractiveACe::IID, true);
    driver->PumpUntilIdle();
    driver->Finish();
    for (const String& f : driver->Failures()) ADD_FAILURE() << U8(f);
    driver.reset();
    SetCommonDialogProvider(previousDialogs);
    SetTextMeasurer(previousMeasurer);
    SetGuiBackend(std::move(previous));
  }
  virtual void BeforeGuiTearDown() {}

  std::unique_ptr<IGuiBackend> previous;
  // Snapshots for people to look at: real glyphs instead of boxes until the end of the test,
  // chosen before the forms are made, since their sizes follow the text.
  void UseRealGlyphs() { SetTextMeasurer(&TPangoTextMeasurer::Shared()); }
  TFixedTextMeasurer measurer;
  ITextMeasurer* previousMeasurer = nullptr;
  TRecordingDialogProvider dialogs;
  ICommonDialogProvider* previousDialogs = nullptr;
  std::unique_ptr<TGuiDriver> driver;
  IPtr<IPmApplicationContext> global;
};

}  // namespace profwin
