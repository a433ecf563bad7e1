// A large roll form's stored placement: restored when it shows, read back on each resize, so
// that what it saves is what it was given while nobody moved it.
#include <gtest/gtest.h>

#include "GuiFixture.h"
#include "frames/fRolForm.h"
#include "persistence/uParams.h"

namespace {

struct RollFormPlacement : FramesGuiFixture {};

TEST_F(RollFormPlacement, ARollFormSavesTheStateItWasRestoredWith) {
  for (Integer state : {3, 1}) {
    SCOPED_TRACE(state);
    TOwned<TPmParameters> stored(New<TPmParameters>());
    stored->GetOrCreateParam(dtInteger, u"LargeWidth")->SetAsInteger(1000);
    stored->GetOrCreateParam(dtInteger, u"LargeHeight")->SetAsInteger(700);
    stored->GetOrCreateParam(dtInteger, u"LargeLeft")->SetAsInteger(120);
    stored->GetOrCreateParam(dtInteger, u"LargeTop")->SetAsInteger(90);
    stored->GetOrCreateParam(dtInteger, u"LargeState")->SetAsInteger(state);
    TRollForm* f = New<TRollForm>(nullptr);
    f->LoadingProperties(stored.get());
    f->Show();
    driver->PumpUntilIdle();
    EXPECT_EQ(f->WindowState(), state == 3 ? wsMaximized : wsNormal);
    f->Hide();
    TOwned<TPmParameters> saved(New<TPmParameters>());
    f->SavingProperties(saved.get());
    EXPECT_EQ(saved->ParamAsInteger(u"LargeState", 0), state);
    EXPECT_EQ(saved->ParamAsInteger(u"LargeLeft", 0), 120);
    EXPECT_EQ(saved->ParamAsInteger(u"LargeTop", 0), 90);
    EXPECT_EQ(saved->ParamAsInteger(u"LargeWidth", 0), 1000);
    EXPECT_EQ(saved->ParamAsInteger(u"LargeHeight", 0), 700);
    FreeObj(f);
  }
}

}  // namespace
