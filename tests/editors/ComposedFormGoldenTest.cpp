// One composed form per family of the library's styled controls, compared pixel for pixel with
// its golden picture (UPDATE_GOLDEN=1 writes them anew).
#include <cairo.h>

#include "EditorsFixture.h"
#include "common/GoldenPng.h"
#include "editors/uCtlFunc.h"
#include "editors/uNCLForm.h"
#include "editors/uNCLFormStyleHook.h"
#include "editors/uNCLGroupBox.h"
#include "editors/uNCLSplitter.h"
#include "editors/uPmBevel.h"
#include "editors/uPmComboBox.h"
#include "editors/uPmListBox.h"
#include "editors/uPmPanel.h"
#include "editors/uPmToolBar.h"
#include "sys/system/Strings.h"
#include "sys/vcl/ctl/Menus.h"

namespace {

// Each test builds one form in composed, shows it, pumps messages until idle, saves a picture of
// it and ends in Check. The fixture owns that form for the length of the test and frees it in
// TearDown.
class ComposedFormGoldenTest : public EditorsFixture {
 public:
  void SetUp() override {
    EditorsFixture::SetUp();
    UseRealGlyphs();
    UseCustomStyle(true);
    // The engine matches exact classes: the library's form is named here as the style manager names plain forms.
    TCustomStyleEngine::RegisterStyleHook(TNCLForm::StaticClass(), TNCLFormStyleHook::StaticClass());
  }
  // The form goes first, while the hook for its class is still registered, and the base fixture is
  // torn down last.
  void TearDown() override {
    FreeAndNil(composed);
    TCustomStyleEngine::UnRegisterStyleHook(TNCLForm::StaticClass(), TNCLFormStyleHook::StaticClass());
    EditorsFixture::TearDown();
  }
  // The new control is owned by composed, so composed must be assigned before the first call. The
  // parent only decides where the control is shown.
  template <class T>
  T* Put(TWinControl* parent, Integer x, Integer y, Integer w, Integer h) {
    auto* c = New<T>(composed);
    c->SetParent(parent);
    c->SetBounds(x, y, w, h);
    return c;
  }
  // One name serves both paths, so the picture must already lie in test-artifacts under that name
  // when this is called.
  void Check(const std::string& name) {
    CheckGoldenPng(BinaryPath("test-artifacts/" + name + ".png"), TestsSourcePath("editors/golden/" + name + ".png"));
  }
  TCustomForm* composed = nullptr;
};

TEST_F(ComposedFormGoldenTest, AStyledFormWithSuppressedCaptionAndItsEditors) {
  auto* f = New<TNCLForm>(nullptr);
  // Assigned before any Put, which passes composed as owner. The typed pointer f stays for
  // SetSuppressIconAndTitle, a call made on the library's form.
  composed = f;
  f->SetSuppressIconAndTitle(true);
  f->SetCaption(u"Overview");
  f->SetBounds(40, 40, 380, 300);
  auto* group = Put<TNCLGroupBox>(f, 8, 8, 170, 100);
  group->SetCaption(u"Account");
  Put<TPmBevel>(group, 10, 24, 150, 30)->SetShape(bsFrame);
  Put<TPmBevel>(group, 10, 70, 150, 4)->SetShape(bsTopLine);
  auto* holder = Put<TPmPanel>(f, 8, 120, 170, 130);
  auto* left = New<TPmPanel>(composed);
  left->SetParent(holder);
  left->SetWidth(70);
  left->SetAlign(alLeft);
  auto* splitter = New<TNCLSplitter>(composed);
  splitter->SetParent(holder);
  // Controls sharing alLeft line up by their Left. With 80 the splitter comes after the left
  // panel, which is 70 wide, and not before it.
  splitter->SetLeft(80);
  splitter->SetAlign(alLeft);
  auto* right = New<TPmPanel>(composed);
  right->SetParent(holder);
  // The client panel takes the room that the left panel and the splitter leave over.
  right->SetAlign(alClient);
  auto* combo = Put<TPmComboBox>(f, 190, 16, 160, 21);
  combo->SetStyle(csDropDownList);
  // Twenty accounts against a drop-down of eight rows give the list something to scroll.
  for (Integer i = 0; i < 20; ++i) combo->Items()->Add(u"Account " + IntToStr(i + 1));
  combo->SetItemIndex(0);
  combo->SetDropDownCount(8);
  auto* list = Put<TPmListBox>(f, 190, 120, 160, 130);
  for (const char16_t* s : {u"Payments", u"Statements", u"Banks", u"Settings"}) list->Items()->Add(s);
  list->SetItemIndex(1);
  f->Show();
  driver->PumpUntilIdle();
  combo->SetDroppedDown(true);
  driver->PumpUntilIdle();
  // The window is asked for after the drop-down has opened and its messages are pumped, since the
  // visibility check follows at once.
  HWND dropped = combo->ListHandle();
  ASSERT_TRUE(IsWindowVisible(dropped));
  // The wheel movement travels in the high word of WPARAM, and -120 is one notch towards the user.
  // Two notches take the top row from 0 to 2, one row for each.
  SendMessage(dropped, WM_MOUSEWHEEL, static_cast<WPARAM>(-120) << 16, 0);
  SendMessage(dropped, WM_MOUSEWHEEL, static_cast<WPARAM>(-120) << 16, 0);
  ASSERT_EQ(SendMessage(dropped, LB_GETTOPINDEX, 0, 0), 2);
  driver->Snapshot(f, u"editors-styled-form");
  Check("editors-styled-form");
  // The list is a window of its own, over the form.
  RedrawWindow(dropped, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  cairo_surface_t* surface = GetWindowSurface(dropped);
  ASSERT_NE(surface, nullptr);
  // Cairo may still hold drawing back; the flush completes it before the pixels are written.
  cairo_surface_flush(surface);
  const std::string file = BinaryPath("test-artifacts/editors-styled-form-list.png");
  // The file name has to agree with the name given to Check below, which builds the same path
  // again.
  ASSERT_EQ(cairo_surface_write_to_png(surface, file.c_str()), CAIRO_STATUS_SUCCESS);
  Check("editors-styled-form-list");
}

TEST_F(ComposedFormGoldenTest, AToolBarOfTextCheckAndSplitButtons) {
  composed = New<TForm>(nullptr);
  composed->SetCaption(u"Tools");
  composed->SetBounds(40, 40, 300, 120);
  auto* bar = New<TPmToolBar>(composed);
  bar->SetParent(composed);
  bar->SetShowCaptions(true);
  bar->SetButtonSize(70, 24);
  auto* menu = New<TPopupMenu>(composed);
  // One button per pair, so the picture holds the three kinds side by side.
  for (auto [caption, kind] : {std::pair{u"Send", tbsButton}, std::pair{u"Check", tbsCheck},
                               std::pair{u"Split", tbsDropDown}}) {
    auto* b = New<TToolButton>(composed);
    b->SetParent(bar);
    b->SetCaption(caption);
    b->SetStyle(kind);
    // The check button is pressed, so the picture shows its down state next to a plain button.
    if (kind == tbsCheck) b->SetDown(true);
    // The menu has no items; it is assigned but not opened in this test.
    if (kind == tbsDropDown) b->SetDropdownMenu(menu);
  }
  composed->Show();
  driver->PumpUntilIdle();
  driver->Snapshot(composed, u"editors-tool-bar");
  Check("editors-tool-bar");
}

TEST_F(ComposedFormGoldenTest, LabelsOnTheirOwnPanelsOverAStyledBackground) {
  composed = New<TForm>(nullptr);
  composed->SetCaption(u"Labels");
  composed->SetBounds(40, 40, 260, 140);
  auto* holder = Put<TPmPanel>(composed, 8, 8, 230, 90);
  for (Integer i = 0; i < 3; ++i) {
    auto* label = New<TLabel>(composed);
    label->SetParent(holder);
    label->SetCaption(u"Label " + IntToStr(i + 1));
    // The labels run diagonally: lefts 10, 80 and 150, tops 10, 35 and 60. They share neither a
    // row nor a column inside the 230 x 90 holder.
    label->SetLeft(10 + 70 * i);
    label->SetTop(10 + 25 * i);
  }
  // The call gets the holder and not the labels, so the labels must be its children by now.
  CFxCtrls::PassPanelUnderAllLabels(holder);
  CFxCtrls::CreateBorderedPanel(composed, composed, u"pnBottom", 2, alBottom)->SetHeight(20);
  composed->Show();
  driver->PumpUntilIdle();
  driver->Snapshot(composed, u"editors-label-panels");
  Check("editors-label-panels");
}
}  // namespace
