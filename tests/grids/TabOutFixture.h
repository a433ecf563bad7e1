// Tabbing out of a grid: a page control's sheet holding the edit Before, the grid and the edit
// After, in that tab order; a sweep presses Tab (or Shift+Tab) until the focus leaves the grid
// and checks on the way that the form's own window never takes it.
#pragma once

#include <functional>
#include <string>

#include "controls/uVclPageControl.h"
#include "grids/GridsFixture.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/StdCtrls.h"

// Where a sweep starts: the grid's first or last cell, its editor open, a row being appended.
enum class TTabOutStart { FirstCell, LastCell, EditorOpen, Appending };
inline std::string TabOutStartName(TTabOutStart s) {
  static const char* const kNames[] = {"first cell", "last cell", "editor open", "appending"};
  return kNames[static_cast<int>(s)];
}

template <class Base>
class TabOutFixture : public Base {
 public:
  // The sheet on the form, the grid made by `make` on it between the two edits.
  void BuildSheet(const std::function<TWinControl*(TWinControl* sheet)>& make) {
    auto* pages = New<TNVclPageControl>(this->form);
    pages->SetParent(this->form);
    pages->SetBounds(0, 0, 480, 360);
    auto* sheet = New<TNvclTabSheet>(this->form);
    sheet->SetPageControl(pages);
    before = AddEdit(sheet, u"Before", 10);
    tabbed = make(sheet);
    tabbed->SetBounds(10, 40, 400, 200);
    after = AddEdit(sheet, u"After", 260);
    this->driver->PumpUntilIdle();
  }
  bool InGrid(TWinControl* c) const {
    for (; c; c = c->Parent())
      if (c == tabbed) return true;
    return false;
  }
  // Presses the key until the focus leaves the grid: the control it went to (null: it stayed),
  // and how many presses it took.
  TWinControl* Sweep(TShiftState shift, int* presses = nullptr) {
    for (int i = 0; i < 12; ++i) {
      if (presses) *presses = i + 1;
      this->driver->PressKey(VK_TAB, shift);
      EXPECT_NE(GetFocus(), this->form->Handle()) << "after Tab " << i + 1;
      TWinControl* now = this->driver->FocusedControl();
      if (!InGrid(now)) return now;
    }
    return nullptr;
  }
  // A new empty form for the next case (the grid goes with the old one).
  void NewForm() {
    FreeAndNil(this->form);
    this->driver->PumpUntilIdle();
    this->form = New<TForm>(nullptr);
    this->form->SetName(u"F");
    this->form->SetBounds(100, 100, 500, 400);
    this->form->Show();
  }
  TWinControl* tabbed = nullptr;
  TEdit *before = nullptr, *after = nullptr;

 private:
  TEdit* AddEdit(TWinControl* parent, const String& name, Integer top) {
    auto* e = New<TEdit>(this->form);
    e->SetName(name);
    e->SetParent(parent);
    e->SetBounds(10, top, 100, 22);
    return e;
  }
};
