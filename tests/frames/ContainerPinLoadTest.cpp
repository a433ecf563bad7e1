// A site's panel handed back from its container and shown there again: what the site loads
// into its controls meanwhile is what they show.
#include <gtest/gtest.h>

#include "GuiFixture.h"
#include "frames/uPmContainers.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/StdCtrls.h"

namespace {

using ContainerPinLoadTest = FramesGuiFixture;

template <class T>
T* Make(TComponent* owner, TWinControl* parent) {
  auto* c = New<T>(owner);
  c->SetParent(parent);
  return c;
}

TEST_F(ContainerPinLoadTest, WhatTheSiteLoadsWhileItsPanelIsBackIsShownInTheContainer) {
  TOwned<TForm> host(New<TForm>(nullptr));
  host->SetBounds(0, 0, 600, 400);
  auto* hostPanel = Make<TPanel>(host.get(), host.get());
  hostPanel->SetAlign(alClient);
  // The host has to be on screen, so that controls moved into its panel get real windows. The site
  // form is never shown.
  host->Show();
  TOwned<TForm> site(New<TForm>(nullptr));
  auto* panel = Make<TPanel>(site.get(), site.get());
  auto* edit = Make<TEdit>(site.get(), panel);
  auto* memo = Make<TMemo>(site.get(), panel);
  auto* list = Make<TListBox>(site.get(), panel);

  // Declared after both forms, so it is destroyed first, while the panels it refers to still
  // exist.
  TPmControlContainerPin pin(hostPanel);
  pin.SetControl(panel);
  pin.SetActive(true);
  ASSERT_TRUE(edit->HandleAllocated() && memo->HandleAllocated());
  edit->SetText(u"old");
  memo->SetText(u"a\r\nb");
  list->Items()->Add(u"one");

  // Twice: the second time the windows come from the ones the first hand-over made.
  for (const String& round : {String(u"1"), String(u"2")}) {
    SCOPED_TRACE(U8(round));
    pin.SetActive(false);
    // The loading below has to reach controls without windows; with a window still there, the test
    // would not cover the case it is meant for.
    ASSERT_FALSE(edit->HandleAllocated());
    edit->SetText(u"loaded " + round);
    memo->Lines()->Add(u"c" + round);
    list->Items()->Add(u"item " + round);
    // Taken before the panel moves again, so text or items lost or doubled while the windows are
    // rebuilt show up as a difference. In round 1 the list holds 2 items, in round 2 it holds 3.
    const String lines = memo->Lines()->Text();
    const Integer items = list->Items()->Count();

    pin.SetActive(true);
    ASSERT_TRUE(edit->HandleAllocated() && memo->HandleAllocated() && list->HandleAllocated());
    TNativeState shown;
    // Asks the window itself, since the control's own property could be right while the screen
    // shows the old text.
    ASSERT_TRUE(GetNativeState(edit->Handle(), &shown));
    EXPECT_EQ(U8(shown.Text), U8(u"loaded " + round));
    EXPECT_EQ(U8(memo->Lines()->Text()), U8(lines));
    EXPECT_EQ(U8(memo->Lines()->Strings(memo->Lines()->Count() - 1)), U8(u"c" + round));
    EXPECT_EQ(list->Items()->Count(), items);
    // The window's count is compared as well as the control's, for the same reason.
    EXPECT_EQ(SendMessage(list->Handle(), LB_GETCOUNT, 0, 0), items);
  }
}

}  // namespace
