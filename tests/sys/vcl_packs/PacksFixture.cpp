/*
 * Swaps in a headless backend, virtual clock and fixed measurer, keeping the replaced backend and
 * measurer, then shows a form; teardown undoes this in reverse.
 */
#include "PacksFixture.h"

#include "sys/vcl/packs/SynEdit.h"

void PacksFixture::SetUp() {
  fPrevious = SetGuiBackend(CreateHeadlessBackend());
  clock = std::make_unique<TVirtualClock>();
  fPreviousMeasurer = SetTextMeasurer(&fMeasurer);
  driver = std::make_unique<TGuiDriver>();
  form = New<TForm>(nullptr);
  form->SetName(u"F");
  form->SetBounds(100, 100, 500, 400);
  form->Show();
}

void PacksFixture::TearDown() {
  // Freed while the driver, clock and headless backend still exist, so the pump below can run
  // afterwards.
  FreeAndNil(form);
  driver->PumpUntilIdle();
  driver->Finish();
  EXPECT_TRUE(driver->Failures().empty());
  driver.reset();
  clock.reset();
  SetTextMeasurer(fPreviousMeasurer);
  SetGuiBackend(std::move(fPrevious));
}

TSynEdit* PacksFixture::NewSynEdit() {
  // Owned by the form, so TearDown frees it with the form.
  auto* ed = New<TSynEdit>(form);
  ed->SetParent(form);
  ed->SetBounds(0, 0, 400, 200);
  return ed;
}

TSynEdit* PacksFixture::NewFocusedSynEdit() {
  TSynEdit* ed = NewSynEdit();
  ed->SetFocus();
  driver->PumpUntilIdle();
  return ed;
}
