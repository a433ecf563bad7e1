/*
 * Gives each control test a simulated screen and puts the previous one back afterwards. SetUp
 * swaps in the backend, clock and text measurer before it creates the driver, and TearDown works
 * off the queue, checks for failures and undoes the swaps. The fake pages and TPagesForm supply a
 * small form with two tabs for tests that depend on the active page.
 */
#include "ControlsFixture.h"

#include "controls/iNCLDialogs.h"

std::vector<String> gLog;

std::vector<TMonitorInfo> TwoMonitors() {
  return {{Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1040), true},
          {Rect(1920, 0, 3200, 1024), Rect(1920, 0, 3200, 1000), false}};
}

void ControlsFixture::SetUp() {
  fPrevious = SetGuiBackend(std::make_unique<TScreenBackend>(TwoMonitors(), 96));
  clock = std::make_unique<TVirtualClock>();
  fPreviousMeasurer = SetTextMeasurer(&fMeasurer);
  driver = std::make_unique<TGuiDriver>();
  gLog.clear();
  SetRedrawLogging(true);
  TakeRedrawLog();
}

void ControlsFixture::TearDown() {
  // Pending messages must run while the driver, clock and backend still exist.
  driver->PumpUntilIdle();
  driver->Finish();
  EXPECT_TRUE(driver->Failures().empty());
  driver.reset();
  clock.reset();
  SetTextMeasurer(fPreviousMeasurer);
  SetRedrawLogging(false);
  SetGuiBackend(std::move(fPrevious));
}

template <class I>
String TWinControlWith<I>::TabbedParentPath() {
  return TWinControlHelper::TabbedParentPath(this);
}
template <class I>
bool TWinControlWith<I>::IsOnVisiblePage() {
  return TWinControlHelper::IsOnVisiblePage(this);
}
// The template's bodies are only in this file, so each interface used with it needs its
// instantiation here.
template class TWinControlWith<INCLPageControl>;
template class TWinControlWith<INCLTabSheet>;

bool TFakePageControl::PmSetActivePage(INCLTabSheet* APage) {
  gLog.push_back(u"PmSetActivePage " + APage->GetControl()->Name());
  if (!RefuseChange) Active = static_cast<TFakeTabSheet*>(APage->GetControl());
  // A refused change answers false, unless the page asked for was already active.
  return Active == APage->GetControl();
}

IPtr<INCLTabSheet> TFakePageControl::GetActivePage() { return Active; }

IPtr<INCLPageControl> TFakeTabSheet::GetPageControl() { return dynamic_cast<TFakePageControl*>(Parent()); }

namespace {
// A site form's stand-in.
class TSiteForm : public TImplements<TForm, IPmSiteFormOwner> {
 public:
  using TImplements::TImplements;
};
}  // namespace

TPagesForm::TPagesForm(bool siteFormOwner) {
  Form = siteFormOwner ? new TSiteForm(nullptr) : new TForm(nullptr);
  Form->SetName(u"F");
  Pages = new TFakePageControl(Form);
  Pages->SetName(u"pc");
  Pages->SetParent(Form);
  Sheet1 = new TFakeTabSheet(Form);
  Sheet1->SetName(u"ts1");
  Sheet1->SetParent(Pages);
  Sheet2 = new TFakeTabSheet(Form);
  Sheet2->SetName(u"ts2");
  Sheet2->SetParent(Pages);
  Pages->Active = Sheet1;
  Form->Show();
}

TPagesForm::~TPagesForm() {
  // The form owns the page control and both sheets, so they go with it.
  FreeObj(Form);
}
