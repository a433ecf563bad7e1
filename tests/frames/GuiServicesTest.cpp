/*
 * Checks the GUI services object and the dialog services it can hold: which languages need
 * adjusted controls, how the held services are set and cleared, and how a parent form made by them
 * shows a dialog. The first two tests work on the objects alone. The last runs on the shared
 * screen fixture, where a callback registered before the show looks at the dialog from inside its
 * modal loop and ends that loop.
 */
#include <gtest/gtest.h>

#include "GuiFixture.h"

#include "appservices/iAppContextGlobal.h"
#include "appservices/uInteractiveACe.h"
#include "common/ScreenBackend.h"
#include "frames/uDialogServices.h"
#include "frames/uGUIServicesACe.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/gfx/TextMeasure.h"
#include "sys/vcl/testing/GuiDriver.h"

// The whole string must match, case included: "de" gives true, but "DE" and "en-US" give false.
TEST(GuiServices, AdjustingIsForExactlyEnglishAndGerman) {
  const struct {
    const Char* Lang;
    bool Adjust;
  } cases[] = {{u"en", true}, {u"de", true}, {u"cs", false}, {u"DE", false}, {u"en-US", false}, {u"", false}};
  for (const auto& c : cases) EXPECT_EQ(TPmGUIServicesACe::AdjustControlsNeededFor(c.Lang), c.Adjust);
  IPtr<IPmGUIServicesACe> ace(New<TPmGUIServicesACe>());
  EXPECT_FALSE(ace->AdjustControlsNeeded());
}

TEST(GuiServices, DialogServicesAreHeldAndMakeParentForms) {
  IPtr<IPmGUIServicesACe> ace(New<TPmGUIServicesACe>());
  EXPECT_EQ(ace->GetDialogServices(), nullptr);
  IPtr<IPmDialogServices> services(New<TPmDialogServices>());
  ace->SetDialogServices(services);
  EXPECT_EQ(ace->GetDialogServices(), services);
  IPtr<IPmParentForm> nilParent = services->NewParentForm(nullptr);
  EXPECT_EQ(nilParent->GetParentForm(), nullptr);
  ace->SetDialogServices(nullptr);
  EXPECT_EQ(ace->GetDialogServices(), nullptr);
}

namespace {
// The modal show of the dialog services, on the GUI test driver with the global context's
// interactive service.
struct ParentFormTest : FramesGuiFixture {
  void SetUp() override {
    FramesGuiFixture::SetUp();
    parent = NewOwned<TForm>(nullptr);
    parent->SetName(u"Parent");
    parent->SetBounds(100, 100, 600, 400);
    parent->Show();
    dialog = NewOwned<TForm>(nullptr);
    dialog->SetName(u"Dlg");
    dialog->SetBounds(0, 0, 300, 200);
  }
  // Both forms go before the base tears down, because that frees the driver and puts the previous
  // GUI backend back.
  void TearDown() override {
    dialog.reset();
    parent.reset();
    FramesGuiFixture::TearDown();
  }
  TOwned<TForm> parent, dialog;
};
}  // namespace

TEST_F(ParentFormTest, ShowsTheDialogModallyOverTheRememberedFormOrNone) {
  IPtr<IPmDialogServices> services(New<TPmDialogServices>());
  for (TCustomForm* owner : {static_cast<TCustomForm*>(parent.get()), static_cast<TCustomForm*>(nullptr)}) {
    SCOPED_TRACE(owner ? "form" : "nil");
    IPtr<IPmParentForm> pf = services->NewParentForm(owner);
    EXPECT_EQ(pf->GetParentForm(), owner);
    // Starts as the dialog itself, which can't be its own popup parent, so the last check fails if
    // the callback never ran.
    TCustomForm* popupParent = dialog.get();
    driver->ExpectModal(u"Dlg", [&](TGuiDriver&, TCustomForm* f) {
      popupParent = f->PopupParent();
      f->SetModalResult(mrCancel);
    });
    EXPECT_EQ(pf->ShowModalOnMe(dialog.get()), mrCancel);
    // Nil leaves the choice of a parent to the modal show's own rule.
    if (owner) {
      EXPECT_EQ(popupParent, owner);
    }
    EXPECT_NE(popupParent, dialog.get());
  }
}
