// Pictures of action-driven menus, compared pixel for pixel with their goldens (UPDATE_GOLDEN=1
// writes them anew): a form whose control box an action-list controller filled, its combo
// button's menu open on a sub-menu; a long popup menu broken into two columns.
#include <cairo.h>

#include "EditorsFixture.h"
#include "common/GoldenPng.h"
#include "controls/uNCLMultiAction.h"
#include "controls/uNCLPopupMenu.h"
#include "editors/uNCLCustComboButton.h"
#include "editors/uPmActionListController.h"
#include "sys/system/Strings.h"
#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/win/WinApi.h"

namespace {

// Draws with real glyphs and builds a picture from the windows' own surfaces, which is then
// compared with the stored one.
class ActionMenusGoldenTest : public EditorsFixture {
 protected:
  void SetUp() override {
    EditorsFixture::SetUp();
    UseRealGlyphs();
  }
  // The menu is closed while its form still exists, and the layout of two monitors is put back
  // because one of the tests replaces it with a single small monitor.
  void TearDown() override {
    CloseActivePopupMenu();
    screen->SetMonitors(
        {{Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1040), true}, {Rect(1920, 0, 3200, 1024), Rect(1920, 0, 3200, 1000), false}});
    EditorsFixture::TearDown();
  }
  // The screen's area as shown: the windows given, bottom first, each at its place.
  void Shoot(const TRect& area, const std::vector<HWND>& windows, const std::string& name) {
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, area.Width(), area.Height());
    cairo_t* cr = cairo_create(out);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (HWND wnd : windows) {
      // Forces a complete repaint, frame and children included, before the call returns. Otherwise
      // the surface could still hold an older state of the window.
      RedrawWindow(wnd, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
      cairo_surface_t* s = GetWindowSurface(wnd);
      ASSERT_NE(s, nullptr);
      cairo_surface_flush(s);
      TRect r;
      GetWindowRect(wnd, &r);
      // Shifts from screen to picture coordinates: in an area that begins at 40, 40 a window at
      // 60, 50 is drawn at 20, 10. Later windows cover earlier ones.
      cairo_set_source_surface(cr, s, r.Left - area.Left, r.Top - area.Top);
      cairo_paint(cr);
    }
    cairo_destroy(cr);
    const std::string file = BinaryPath("test-artifacts/" + name + ".png");
    const cairo_status_t written = cairo_surface_write_to_png(out, file.c_str());
    // The surface is released before the status is checked, because a failed ASSERT leaves the
    // function at once.
    cairo_surface_destroy(out);
    ASSERT_EQ(written, CAIRO_STATUS_SUCCESS);
    CheckGoldenPng(file, TestsSourcePath("editors/golden/" + name + ".png"));
  }
};

TEST_F(ActionMenusGoldenTest, AControlBoxFilledFromAnActionListWithTheComboMenuOpen) {
  form->SetBounds(40, 40, 320, 220);
  auto* list = New<TActionList>(form);
  // Returns the action with its own type, so that calls such as SetChecked can follow directly.
  auto add = [&]<class A>(A* a, const String& name, const String& caption) {
    a->SetName(name);
    a->SetCaption(caption);
    a->SetActionList(list);
    return a;
  };
  add(New<TNCLAction>(form), u"Send", u"&Send");
  add(New<TNCLCustCheckAction>(form), u"Sign", u"Si&gn")->SetChecked(true);
  // Last in the column, so that its menu covers no other control.
  auto* multi = add(New<TNCLMultiAction>(form), u"Export", u"&Export");
  // With this delimiter Export|CSV and Export|XML share one sub-menu, Export, holding CSV and XML,
  // while Preview stays a plain item.
  multi->SetSubItemsDelimiter(u"|");
  for (const char16_t* s : {u"Preview", u"Export|CSV", u"Export|XML"}) multi->Items()->Add(s);
  add(New<TNCLAction>(form), u"Close", u"&Close")->SetKeepApart(true);
  auto* box = New<TPmControlBox>(form);
  box->SetParent(form);
  box->SetBevelOuter(bvNone);
  box->SetAlign(alRight);
  box->SetWidth(110);
  auto* controller = New<TPmActionListController>(form);
  controller->SetControlBox(box);
  controller->SetActionList(list);
  driver->PumpUntilIdle();

  // The made control belongs to its action and has the action's name with a leading C.
  auto* combo = dynamic_cast<TNCLCustComboButton*>(form->FindComponent(u"Export")->FindComponent(u"CExport"));
  ASSERT_NE(combo, nullptr);
  combo->DropDown();
  driver->PumpUntilIdle();
  ASSERT_EQ(ActivePopupMenu(), combo->Popup());
  // The first Down selects Preview and the second Export; Right then opens the sub-menu with CSV
  // selected. The checks below confirm this state, so that a wrong picture is not the first sign
  // of a missed key.
  driver->PressKey(VK_DOWN);
  driver->PressKey(VK_DOWN);
  driver->PressKey(VK_RIGHT);
  driver->PumpUntilIdle();
  std::vector<HWND> levels = MenuSessionWindows();
  ASSERT_EQ(levels.size(), 2u);
  ASSERT_EQ(StripHotkey(MenuSessionSelected()->Caption()), u"CSV");
  std::vector<HWND> windows{form->Handle()};
  windows.insert(windows.end(), levels.begin(), levels.end());
  // The area starts as the form and grows to the right and downwards only. A menu reaching out to
  // the left or above would be cut off.
  TRect area = form->BoundsRect();
  for (HWND w : levels) {
    TRect r;
    GetWindowRect(w, &r);
    area.Right = std::max(area.Right, r.Right);
    area.Bottom = std::max(area.Bottom, r.Bottom);
  }
  Shoot(area, windows, "editors-action-list-controller");
}

TEST_F(ActionMenusGoldenTest, APopupMenuBrokenIntoTwoColumns) {
  // The work area is just 180 high, too low for fourteen items in one column.
  screen->SetMonitors({{Rect(0, 0, 640, 200), Rect(0, 0, 640, 180), true}});
  auto* menu = New<TNCLPopupMenu>(form);
  for (int i = 1; i <= 14; ++i) {
    auto* item = New<TMenuItem>(form);
    item->SetCaption(u"Statement " + IntToStr(i));
    menu->Items()->Add(item);
  }
  menu->Popup(10, 10);
  driver->PumpUntilIdle();
  driver->PressKey(VK_DOWN);
  std::vector<HWND> levels = MenuSessionWindows();
  // The columns share one window; a second window would be a sub-menu.
  ASSERT_EQ(levels.size(), 1u);
  TRect r;
  GetWindowRect(levels[0], &r);
  TRect last;
  ASSERT_NE(MenuSessionFindItem(u"Statement 14", &last), nullptr);
  // With the menu at 10 and 200 wide, the item's left edge has to be beyond 109, in the right
  // half.
  ASSERT_GT(last.Left, r.Left + r.Width() / 2 - 1);  // the last item stands in the second column
  Shoot(r, levels, "editors-popup-two-columns");
}

}  // namespace
