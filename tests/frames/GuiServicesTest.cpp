#include <gtest/gtest.h>

#include "frames/uDialogServices.h"
#include "frames/uGUIServicesACe.h"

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
