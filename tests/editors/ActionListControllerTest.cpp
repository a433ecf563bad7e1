// The action-list controller: the controls and menu items it makes from an action list, the
// shortcuts shared between actions, the prepare events, the hidden control box, tool controls,
// and everything it made or bound going away; the platform page control choosing the actions
// of its page.
#include <stdexcept>

#include "EditorsFixture.h"
#include "controls/uNCLMultiAction.h"
#include "controls/uNCLSpeedButton.h"
#include "editors/uNCLActionListController.h"
#include "editors/uNCLCheckBox.h"
#include "editors/uNCLCustComboButton.h"
#include "editors/uPmActionListController.h"
#include "editors/uPmCheckBox.h"
#include "editors/uPmComboButton.h"
#include "editors/uPmPageControl.h"
#include "editors/uPmPanel.h"
#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/gfx/ImgList.h"

namespace {
using B = TNCLCustControlBox;

// The target of both kinds of prepare event. Its two handlers write to one log, with the prefix c:
// for the controller's event and a: for an action's own, so a test can check the order in which
// they ran.
class TPrepareLog : public TObject {
 public:
  std::vector<String> Log;
  // Matched by substring, not word by word: with "Drop Everywhere" the names Drop and Everywhere
  // are found and Keep is not, but an action named Every would be refused too.
  String Refuse;       // names refused by the controller's event
  bool Throw = false;  // the controller's event raises
  TNCLCustActionListController* Reenter = nullptr;
  void Controller(TObject* Sender, TContainedAction* Action, bool& Active) {
    // Logged before the handler can throw, re-enter or refuse, so the log counts the calls made,
    // whatever came of them.
    Log.push_back(u"c:" + Action->Name());
    if (Throw) throw std::runtime_error("prepare failed");
    if (Reenter) Reenter->RefreshActions();
    if (Refuse.find(Action->Name()) != String::npos) Active = false;
  }
  void Own(TObject* Sender, TContainedAction* Action, bool& Active) {
    Log.push_back(u"a:" + Action->Name());
    // Refuses whatever it is asked about, so an action wired to this handler disappears from the
    // controls and the menu.
    Active = false;
  }
};

// Builds an action list, a control box, a popup menu and a controller, with the form as owner, but
// leaves them unconnected. A test first sets up its actions and then calls Connect, or binds the
// parts itself where the order or a missing part matters.
class ActionListControllerTest : public EditorsFixture {
 protected:
  void SetUp() override {
    EditorsFixture::SetUp();
    list = New<TActionList>(form);
    box = New<TPmControlBox>(form);
    box->SetParent(form);
    box->SetBevelOuter(bvNone);
    box->SetBounds(10, 10, 100, 260);
    menu = New<TPopupMenu>(form);
    controller = New<TPmActionListController>(form);
  }
  template <class A = TNCLAction>
  A* Add(const String& name, TCustomActionList* target = nullptr) {
    // The form owns the action, so a test can find it again with FindComponent. The name matters
    // further on: the controller derives the control's name from it with a leading C and the menu
    // item's with a leading M.
    auto* a = New<A>(form);
    a->SetName(name);
    a->SetCaption(name);
    // Joins the list last, when the name and the caption are already in place.
    a->SetActionList(target ? target : list);
    return a;
  }
  void Connect() {
    controller->SetActionList(list);
    controller->SetControlBox(box);
    controller->SetMenuItem(menu->Items());
  }
  static String Names(const std::vector<TControl*>& controls) {
    String s;
    for (TControl* c : controls) s += (s.empty() ? u"" : u" ") + c->Name();
    return s;
  }
  String MenuNames() const {
    String s;
    for (Integer i = 0; i < menu->Items()->Count(); ++i) {
      TMenuItem* m = menu->Items()->Items(i);
      // A line shows as a dash even if it has a name, so the separator action's item and the line
      // the controller adds look alike in the result. A test tells them apart by index.
      s += (s.empty() ? u"" : u" ") + (m->IsLine() ? String(u"-") : m->Name());
    }
    return s;
  }
  TActionList* list = nullptr;
  TPmControlBox* box = nullptr;
  TPopupMenu* menu = nullptr;
  TPmActionListController* controller = nullptr;
  TPrepareLog prep;
};

TEST_F(ActionListControllerTest, TheActionsBecomeControlsAndMenuItemsInListOrder) {
  TNCLAction* send = Add(u"Send");
  send->SetShortCaption(u"Go");
  send->SetDefault(true);
  auto* multi = Add<TNCLMultiAction>(u"Export");
  multi->Items()->Add(u"CSV");
  multi->Items()->Add(u"XML");
  multi->SetForcedMenu(true);
  Add<TNCLCustSeparatorAction>(u"Line");
  auto* sign = Add<TNCLCustCheckAction>(u"Sign");
  sign->SetChecked(true);
  TNCLAction* close = Add(u"Close");
  close->SetKeepApart(true);
  TNCLAction* quiet = Add(u"Quiet");
  quiet->SetShowControl(false);
  TNCLAction* noMenu = Add(u"NoMenu");
  noMenu->SetShowMenuItem(false);
  Add<TAction>(u"Foreign");  // not one of the system's actions: left out
  Connect();

  // Quiet is missing because its control is switched off, and Foreign because of its class. Close
  // keeps its place from the list although its control sits in another box.
  EXPECT_EQ(Names(controller->Controls()), u"CSend CExport CLine CSign CClose CNoMenu");
  // The separator action's item is a line; the controller's own line comes before the kept-apart.
  EXPECT_EQ(MenuNames(), u"MSend MExport - MSign MQuiet - MClose");
  // Counting from 0, the items are MSend, MExport, a line, MSign, MQuiet, a line and MClose. Item
  // 2 belongs to the separator action and has its name; item 5 was added by the controller, which
  // therefore owns it.
  EXPECT_EQ(menu->Items()->Items(2)->Name(), u"MLine");
  EXPECT_EQ(menu->Items()->Items(5)->Owner(), controller);
  for (TControl* c : controller->Controls()) {
    SCOPED_TRACE(StringToUTF8(c->Name()));
    // Dropping the leading C gives back the action's name: CSend leads to Send.
    EXPECT_EQ(c->Owner(), form->FindComponent(c->Name().substr(1)));  // the action owns it
    EXPECT_TRUE(c->ShowHint());
  }
  struct TCase {
    const char16_t* Name;
    TClass Class;
  };
  for (const TCase& c : {TCase{u"CSend", TPmButton::StaticClass()}, TCase{u"CExport", TPmComboButton::StaticClass()},
                         TCase{u"CLine", TPmPanel::StaticClass()}, TCase{u"CSign", TPmCheckBox::StaticClass()}}) {
    TControl* made = nullptr;
    for (TControl* m : controller->Controls())
      if (m->Name() == c.Name) made = m;
    ASSERT_NE(made, nullptr);
    // Compares the exact class, which a dynamic_cast would not do: a control of a derived class
    // fails here.
    EXPECT_EQ(made->ClassType(), c.Class) << StringToUTF8(c.Name);
    EXPECT_EQ(made->Parent(), box);
  }
  auto* button = dynamic_cast<TPmButton*>(controller->Controls()[0]);
  // The short caption wins over the caption, which Add had set to Send.
  EXPECT_EQ(button->Caption(), u"Go");
  EXPECT_TRUE(button->Default());
  EXPECT_EQ(button->CaptionAlignment(), taLeftJustify);
  EXPECT_EQ(button->Height(), 25);
  auto* combo = dynamic_cast<TPmComboButton*>(controller->Controls()[1]);
  EXPECT_TRUE(combo->ForcedMenu());
  EXPECT_EQ(combo->Action(), multi);
  EXPECT_EQ(combo->Hint(), multi->GetControlHint());
  auto* line = dynamic_cast<TPmPanel*>(controller->Controls()[2]);
  EXPECT_EQ(line->Height(), 2);
  EXPECT_EQ(line->Caption(), u"");
  EXPECT_EQ(line->PanelColor(), TNCLCustPanel::pcTransparent);
  EXPECT_TRUE(dynamic_cast<TPmCheckBox*>(controller->Controls()[3])->Checked());

  // The kept-apart control sits in a second box at the bottom, after every other control.
  TNCLCustControlBox* apart = controller->KeepApartBox();
  ASSERT_NE(apart, nullptr);
  EXPECT_EQ(apart->ClassType(), TPmControlBox::StaticClass());
  EXPECT_EQ(controller->Controls()[4]->Parent(), apart);
  EXPECT_EQ(apart->Parent(), box);
  EXPECT_EQ(apart->Align(), alBottom);
  EXPECT_EQ(apart->TabOrder(), box->ControlCount() - 1);
  // The multi-action's hidden menu control joins the box's parent.
  ASSERT_NE(multi->Control(), nullptr);
  EXPECT_EQ(multi->Control()->Parent(), form);
  EXPECT_TRUE(multi->Control()->Visible());
  EXPECT_EQ(box->LayoutDistance(), 8);

  // A horizontal box keeps actions apart at its right.
  box->SetLayoutDirection(B::ldHorizontal);
  // The new direction is checked after a rebuild, and the kept-apart box is asked for again, so
  // the check does not depend on the old box having survived.
  controller->RefreshActions();
  EXPECT_EQ(controller->KeepApartBox()->Align(), alRight);
}

TEST_F(ActionListControllerTest, ActionsSharingAShortCutGiveItUpWhileDisabled) {
  const TShortCut f5 = ShortCut(VK_F5, {}), f6 = ShortCut(VK_F6, {});
  TNCLAction* first = Add(u"First");
  first->SetShortCut(f5);
  TNCLAction* second = Add(u"Second");
  second->SetShortCut(f5);
  TNCLAction* alone = Add(u"Alone");
  alone->SetShortCut(f6);
  // Nobody else has F6, so the rebuild has to turn this preset flag off again. Without the preset,
  // the check below could not tell a reset from a flag that was left alone.
  alone->SetClearShortCutWhenDisable(true);  // a rebuild sets it anew
  Connect();
  EXPECT_TRUE(first->ClearShortCutWhenDisable());
  EXPECT_TRUE(second->ClearShortCutWhenDisable());
  EXPECT_FALSE(alone->ClearShortCutWhenDisable());
  second->SetEnabled(false);
  // The disabled action gives up F5, which leaves the key to First alone; enabling it brings the
  // remembered key back.
  EXPECT_EQ(second->ShortCut(), scNone);
  EXPECT_EQ(first->ShortCut(), f5);
  second->SetEnabled(true);
  EXPECT_EQ(second->ShortCut(), f5);
}

TEST_F(ActionListControllerTest, PrepareEventsChooseTheActionsUnlessTheCategoryIsAStar) {
  Add(u"Keep");
  Add(u"Drop");
  Add(u"Everywhere")->SetCategory(u"*");
  Add(u"Own")->OnPrepare = TNCLPrepareActionEvent(&prep, &TPrepareLog::Own);
  // The controller's event refuses both names, but the star category of Everywhere overrules the
  // refusal. Own passes this event and is then dropped by its own handler.
  prep.Refuse = u"Drop Everywhere";
  controller->OnPrepare = TNCLPrepareActionEvent(&prep, &TPrepareLog::Controller);
  Connect();
  EXPECT_EQ(Names(controller->Controls()), u"CKeep CEverywhere");
  EXPECT_EQ(MenuNames(), u"MKeep MEverywhere");
  // Connecting may have prepared the actions already, so the log is emptied to hold the calls of a
  // single refresh.
  prep.Log.clear();
  controller->RefreshActions();
  // The controller's event, then the action's own.
  EXPECT_EQ(prep.Log, (std::vector<String>{u"c:Keep", u"c:Drop", u"c:Everywhere", u"c:Own", u"a:Own"}));

  // Re-entering from an event does nothing; a failing event leaves the controller usable.
  prep.Reenter = controller;
  prep.Log.clear();
  controller->RefreshActions();
  // Five entries as before, four from the controller's event and one from Own: the nested
  // refreshes asked about no action. Had they done so, the handler would have called itself
  // without end.
  EXPECT_EQ(prep.Log.size(), 5u);
  prep.Reenter = nullptr;
  prep.Throw = true;
  EXPECT_THROW(controller->RefreshActions(), std::runtime_error);
  prep.Throw = false;
  // Shows that the exception did not leave the controller marked as busy: a refresh taken for a
  // nested one would do nothing.
  controller->RefreshActions();
  EXPECT_EQ(Names(controller->Controls()), u"CKeep CEverywhere");
  // The box aligns again: a new control takes its place in the column.
  box->Realign();
  EXPECT_GT(controller->Controls()[1]->Top(), controller->Controls()[0]->Top());
}

TEST_F(ActionListControllerTest, TheBoxWidensToItsButtonsUnlessHidden) {
  box->SetWidth(40);
  TNCLAction* wide = Add(u"Wide");
  wide->SetCaption(u"A caption much wider than the box");
  Add<TNCLCustCheckAction>(u"Check")->SetCaption(u"Check");
  controller->SetActionList(list);
  controller->SetControlBox(box);
  auto* button = dynamic_cast<TNCLCustButton*>(controller->Controls()[0]);
  // The width is that of the button plus a distance of 8 on both sides, 16 in total. With the
  // border of 3 set below, another 6 come on top, so the box is 22 wider than the button.
  EXPECT_EQ(box->Width(), button->GetOptimalWidth() + 2 * 8);
  box->SetBorderWidth(3);
  controller->RefreshActions();
  // The refresh may have made a new button, so the pointer from before it is not used again.
  button = dynamic_cast<TNCLCustButton*>(controller->Controls()[0]);
  EXPECT_EQ(box->Width(), button->GetOptimalWidth() + 2 * 3 + 2 * 8);

  const Integer shown = box->Width();
  controller->SetHiddenControlBox(true);
  EXPECT_EQ(box->Width(), 0);
  // A refresh computes the width anew and must not open the hidden box. Showing the box then
  // brings back the width it had before it was hidden.
  controller->RefreshActions();
  EXPECT_EQ(box->Width(), 0);
  controller->SetHiddenControlBox(false);
  EXPECT_EQ(box->Width(), shown);
}

TEST_F(ActionListControllerTest, ToolControlsAreBoundAndUnboundWithTheActionList) {
  auto* images = New<TCustomImageList>(form);
  list->SetImages(images);
  TNCLAction* send = Add(u"Send");
  send->SetHint(u"\r\nSend the order\r\nto the bank");
  auto* tool = New<TNCLSpeedButton>(form);
  tool->SetParent(form);
  send->SetToolControl(tool);
  Connect();
  EXPECT_EQ(menu->Items()->SubMenuImages(), images);
  EXPECT_EQ(tool->Action(), send);
  EXPECT_EQ(tool->Images(), images);
  // The tool's hint is the first line of the action's hint that has text: the empty line before it
  // is skipped and the line after it dropped.
  EXPECT_EQ(tool->Hint(), u"Send the order");
  // Two events are equal when both object and method match, so this also proves that the click
  // goes to this very action.
  EXPECT_TRUE(tool->OnClick == TNotifyEvent(static_cast<TNCLCustAction*>(send), &TNCLCustAction::StandardClickEvent));
  ASSERT_EQ(controller->ToolControls().size(), 1u);

  // Another list: what was made goes, the tool control stays unbound and disabled.
  auto* other = New<TActionList>(form);
  Add(u"Next", other);
  TControl* made = controller->Controls()[0];
  TMenuItem* item = controller->MenuItems()[0];
  EXPECT_EQ(form->FindComponent(u"Send")->FindComponent(made->Name()), made);
  controller->SetActionList(other);
  // The action owned both the control and the menu item, so its empty component list proves that
  // they are gone without touching the old pointers.
  EXPECT_EQ(form->FindComponent(u"Send")->ComponentCount(), 0);  // made control and menu item freed
  EXPECT_EQ(Names(controller->Controls()), u"CNext");
  EXPECT_EQ(MenuNames(), u"MNext");
  EXPECT_EQ(tool->Action(), nullptr);
  EXPECT_FALSE(tool->OnClick);
  EXPECT_FALSE(tool->Enabled());
  (void)item;
}

TEST_F(ActionListControllerTest, WhatGoesAwayIsForgotten) {
  Add(u"One")->SetKeepApart(true);
  TNCLAction* two = Add(u"Two");
  auto* tool = New<TNCLSpeedButton>(form);
  tool->SetParent(form);
  two->SetToolControl(tool);
  Connect();
  ASSERT_EQ(controller->Controls().size(), 2u);

  // An action freed with its control and menu item.
  FreeObj(two);
  EXPECT_EQ(Names(controller->Controls()), u"COne");
  // The line stays although nothing stands before it any more, because One is kept apart. The
  // refresh that follows must give the same menu and not reach for the freed action.
  EXPECT_EQ(MenuNames(), u"- MOne");
  controller->RefreshActions();
  EXPECT_EQ(MenuNames(), u"- MOne");
  // A freed tool control, control box, menu item and action list.
  Add(u"Three")->SetToolControl(tool);
  controller->RefreshActions();
  FreeObj(tool);
  EXPECT_TRUE(controller->ToolControls().empty());
  FreeObj(box);
  box = nullptr;
  EXPECT_EQ(controller->ControlBox(), nullptr);
  EXPECT_TRUE(controller->Controls().empty());
  EXPECT_EQ(controller->KeepApartBox(), nullptr);
  // Losing the box leaves the menu as it was. Three joined the list after One but comes before it
  // here, since kept-apart items go to the end.
  EXPECT_EQ(MenuNames(), u"MThree - MOne");
  FreeObj(menu);
  menu = nullptr;
  EXPECT_EQ(controller->MenuItem(), nullptr);
  EXPECT_TRUE(controller->MenuItems().empty());
  FreeObj(list);
  list = nullptr;
  EXPECT_EQ(controller->ActionList(), nullptr);
  // With list, box and menu gone, a refresh has to be harmless.
  controller->RefreshActions();
}

TEST_F(ActionListControllerTest, TheLibraryControllerMakesTheLibrarysClasses) {
  Add(u"Send");
  Add<TNCLMultiAction>(u"Export");
  Add<TNCLCustSeparatorAction>(u"Line");
  Add<TNCLCustCheckAction>(u"Sign");
  Add(u"Apart")->SetKeepApart(true);
  auto* library = New<TNCLActionListController>(form);
  auto* plainBox = New<TNCLControlBox>(form);
  plainBox->SetParent(form);
  // Bound in the opposite order to Connect, box first and list second; the controls must appear
  // all the same.
  library->SetControlBox(plainBox);
  library->SetActionList(list);
  std::vector<TClass> classes;
  for (TControl* c : library->Controls()) classes.push_back(c->ClassType());
  EXPECT_EQ(classes, (std::vector<TClass>{TNCLButton::StaticClass(), TNCLComboButton::StaticClass(),
                                          TNCLPanel::StaticClass(), TNCLCheckBox::StaticClass(),
                                          TNCLButton::StaticClass()}));
  EXPECT_EQ(library->KeepApartBox()->ClassType(), TNCLControlBox::StaticClass());
}

// --- The page control's actions ---

class PageActionsTest : public ActionListControllerTest {
 protected:
  void SetUp() override {
    ActionListControllerTest::SetUp();
    pages = New<TPmPageControl>(form);
    pages->SetParent(form);
    pages->SetBounds(120, 10, 260, 200);
    for (const char16_t* name : {u"Export", u"Import", u"Log"}) {
      auto* sheet = New<TPmTabSheet>(form);
      sheet->SetName(name);
      sheet->SetCaption(name);
      sheet->SetPageControl(pages);
    }
    // A category is a list of pages separated by semicolons. The small l of log below still has to
    // match the page Log, so case does not count.
    Add(u"Save")->SetCategory(u"Export;Import");
    Add(u"Help")->SetCategory(u"*");
    Add(u"Clear")->SetCategory(u"log");
    Connect();
    pages->SetActivePage(pages->GetPage(0));
  }
  // Presses and releases the mouse in the middle of a tab, in screen coordinates and through the
  // input router, so the page changes the way it does for a user. The messages are pumped before
  // returning, which lets the caller check the result at once.
  void ClickTab(Integer index) {
    TRect r = pages->TabRect(index);
    TPoint p = pages->ClientToScreen(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    InputRouter().MouseEvent(0, WM_LBUTTONDOWN, p, MK_LBUTTON);
    InputRouter().MouseEvent(0, WM_LBUTTONUP, p, 0);
    driver->PumpUntilIdle();
  }
  TPmPageControl* pages = nullptr;
};

TEST_F(PageActionsTest, TheActionsFollowThePage) {
  pages->SetActionListController(controller);
  EXPECT_EQ(Names(controller->Controls()), u"CSave CHelp");
  ClickTab(2);
  ASSERT_EQ(pages->ActivePage(), pages->GetPage(2));
  EXPECT_EQ(Names(controller->Controls()), u"CHelp CClear");
  EXPECT_TRUE(pages->ShowPage(pages->GetPage(1)));
  EXPECT_EQ(Names(controller->Controls()), u"CSave CHelp");

  // Another controller: the first shows every action again and hears the pages no more.
  auto* second = New<TPmActionListController>(form);
  second->SetActionList(list);
  pages->SetActionListController(second);
  // The page control chooses the actions through the controller's prepare event, so letting go
  // means clearing that event. The first controller then shows all three actions whatever the
  // page.
  EXPECT_FALSE(controller->OnPrepare);
  EXPECT_EQ(Names(controller->Controls()), u"CSave CHelp CClear");
  // The second controller was given the list but no menu, so it has nowhere to put items.
  EXPECT_EQ(second->MenuItems().size(), 0u);
  EXPECT_EQ(pages->ActionListController(), second);
}

TEST_F(PageActionsTest, EitherSideMayGoFirst) {
  pages->SetActionListController(controller);
  FreeObj(controller);
  controller = nullptr;
  EXPECT_EQ(pages->ActionListController(), nullptr);
  ClickTab(2);  // no controller to refresh
  EXPECT_EQ(pages->ActivePage(), pages->GetPage(2));

  controller = New<TPmActionListController>(form);
  Connect();
  pages->SetActionListController(controller);
  FreeObj(pages);
  // A handler left in place would make the refresh below call into the freed page control.
  EXPECT_FALSE(controller->OnPrepare);
  controller->RefreshActions();
  EXPECT_EQ(Names(controller->Controls()), u"CSave CHelp CClear");
}

}  // namespace
