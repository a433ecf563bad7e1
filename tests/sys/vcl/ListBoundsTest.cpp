// List boxes and combo boxes under hostile parameters: every index, count and size at full
// width, answered as the controls document, and nothing kept beyond what a window holds.
#include <cairo.h>

#include <limits>

#include "FormsFixture.h"
#include "Golden.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/gfx/Gdi.h"

namespace {
namespace list_bounds {

constexpr WPARAM k2p31 = WPARAM{1} << 31, k2p32p1 = (WPARAM{1} << 32) + 1, k2p63 = WPARAM{1} << 63;
constexpr WPARAM kMinus1 = static_cast<WPARAM>(-1), kMinus2 = static_cast<WPARAM>(-2);
// Indexes outside three items; 2^32 + 1 would be item 1 cut to 32 bits.
constexpr WPARAM kBadIndexes[] = {3, 1000, kMinus2, k2p31, k2p32p1, k2p63};
constexpr Integer kMaxSide = 0x7FFF;

LPARAM Str(const char16_t* s) { return reinterpret_cast<LPARAM>(s); }

// Measures every item far taller than an item may be.
class TTallList : public TListBox {
  PM_CLASS(TTallList, TListBox)
 public:
  explicit TTallList(TComponent* owner = nullptr) : TListBox(owner) { SetStyle(lbOwnerDrawVariable); }

 protected:
  void MeasureItem(Integer, Integer& height) override { height = std::numeric_limits<Integer>::max(); }
};
PM_CLASS_IMPL(TTallList)

class ListBoundsTest : public ShownFormFixture {
 protected:
  // Three items with data 10, 11, 12; item 1 chosen (selected too in a multi-select list).
  template <typename T>
  static T* Filled(T* control, UINT setData) {
    for (const char16_t* s : {u"one", u"two", u"three"}) control->Items()->Add(s);
    for (WPARAM i = 0; i < 3; ++i) SendMessage(control->Handle(), setData, i, static_cast<LPARAM>(10 + i));
    control->SetItemIndex(1);
    return control;
  }
  template <typename T = TListBox>
  T* NewList(bool multi) {
    auto* l = Add<T>(form, u"List", 10, 10);
    l->SetMultiSelect(multi);
    return Filled(l, LB_SETITEMDATA);
  }
  TComboBox* NewCombo() {
    auto* c = Add<TComboBox>(form, u"Combo", 10, 150);
    c->SetStyle(csDropDownList);
    return Filled(c, CB_SETITEMDATA);
  }
  // What the control holds, as text: the items with their data and the choice.
  static String Held(HWND h, bool combo) {
    const UINT count = combo ? CB_GETCOUNT : LB_GETCOUNT, data = combo ? CB_GETITEMDATA : LB_GETITEMDATA,
               len = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, cur = combo ? CB_GETCURSEL : LB_GETCURSEL;
    String out;
    for (WPARAM i = 0; i < static_cast<WPARAM>(SendMessage(h, count, 0, 0)); ++i)
      out += IntToStr(static_cast<Integer>(SendMessage(h, len, i, 0))) + u":" +
             IntToStr(static_cast<Integer>(SendMessage(h, data, i, 0))) + u" ";
    return out + u"cur " + IntToStr(static_cast<Integer>(SendMessage(h, cur, 0, 0)));
  }
};

TEST_F(ListBoundsTest, GetSelReadsTheItemFromWParamAlone) {
  struct Case {
    bool multi;
    WPARAM item;
    LPARAM other;
    LRESULT answer;
  };
  const Case cases[] = {
      {true, 1000, 1, LB_ERR},  // read past the selection before
      {true, 1, 1000, 1},       {true, 0, 1, 0},         {true, k2p32p1, 0, LB_ERR},
      {false, 1, 7, 1},         {false, 2, 1, 0},        {false, 1000, 1, LB_ERR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.multi << " " << c.item << " " << c.other);
    TListBox* list = NewList(c.multi);
    EXPECT_EQ(SendMessage(list->Handle(), LB_GETSEL, c.item, c.other), c.answer);
    FreeObj(list);
  }
}

// Each index message with an index outside the items answers the error and changes nothing;
// 2^32 + 1 names no item, and LB_INSERTSTRING past the end inserts nowhere.
TEST_F(ListBoundsTest, IndexesOutsideTheItemsAnswerTheErrorAndChangeNothing) {
  TRect rect;
  Char text[16];
  struct Case {
    bool multi;
    UINT msg;
    LPARAM lParam;
    bool indexInLParam;  // LB_SETSEL names the item in lParam
  };
  const Case lists[] = {
      {true, LB_GETSEL, 0, false},         {false, LB_GETTEXT, reinterpret_cast<LPARAM>(text), false},
      {false, LB_GETTEXTLEN, 0, false},    {false, LB_GETITEMDATA, 0, false},
      {false, LB_SETITEMDATA, 99, false},  {false, LB_DELETESTRING, 0, false},
      {false, LB_INSERTSTRING, Str(u"x"), false}, {false, LB_SETTOPINDEX, 0, false},
      {true, LB_SETCARETINDEX, 0, false},  {false, LB_GETITEMRECT, reinterpret_cast<LPARAM>(&rect), false},
      {true, LB_SETSEL, 1, true},          {false, LB_SETCURSEL, 0, false},
  };
  for (const Case& c : lists) {
    TListBox* list = NewList(c.multi);
    HWND h = list->Handle();
    const String before = Held(h, false);
    for (WPARAM bad : kBadIndexes) {
      if (c.msg == LB_INSERTSTRING && bad == 3) continue;  // the end itself
      SCOPED_TRACE(testing::Message() << U8(MessageName(c.msg)) << " " << bad);
      const LRESULT got = c.indexInLParam ? SendMessage(h, c.msg, 1, static_cast<LPARAM>(bad))
                                          : SendMessage(h, c.msg, bad, c.lParam);
      EXPECT_EQ(got, LB_ERR);
      // LB_SETCURSEL outside the items chooses none, as the platform does.
      if (c.msg != LB_SETCURSEL) {
        EXPECT_EQ(Held(h, false), before);
      }
    }
    FreeObj(list);
  }
  const UINT combos[] = {CB_GETLBTEXT, CB_GETLBTEXTLEN, CB_GETITEMDATA, CB_SETITEMDATA,
                         CB_DELETESTRING, CB_INSERTSTRING, CB_SETCURSEL};
  TComboBox* combo = NewCombo();
  HWND h = combo->Handle();
  const String before = Held(h, true);
  for (UINT msg : combos)
    for (WPARAM bad : kBadIndexes) {
      if (msg == CB_INSERTSTRING && bad == 3) continue;
      SCOPED_TRACE(testing::Message() << U8(MessageName(msg)) << " " << bad);
      combo->SetItemIndex(1);
      EXPECT_EQ(SendMessage(h, msg, bad, msg == CB_INSERTSTRING ? Str(u"x") : reinterpret_cast<LPARAM>(text)), CB_ERR);
      if (msg != CB_SETCURSEL) {
        EXPECT_EQ(Held(h, true), before);
      }
    }
  // -1 is the end for an insertion; counts and buffers that are not there are refused.
  TListBox* list = NewList(true);
  EXPECT_EQ(SendMessage(list->Handle(), LB_INSERTSTRING, kMinus1, Str(u"four")), 3);
  EXPECT_EQ(SendMessage(list->Handle(), LB_GETSELITEMS, 5, 0), LB_ERR);
  EXPECT_EQ(SendMessage(list->Handle(), LBM_ADDSTRINGS, 5, 0), LB_ERR);
  EXPECT_EQ(SendMessage(h, CB_INSERTSTRING, kMinus1, Str(u"four")), 3);
}

// Sizes the controls keep are clamped to what a window holds; the answers say what was kept.
TEST_F(ListBoundsTest, SizesAreKeptWithinWhatAWindowHolds) {
  struct Case {
    UINT set, get;
    WPARAM value;
    LRESULT answer, kept;
  };
  const Case cases[] = {
      {LB_SETHORIZONTALEXTENT, LB_GETHORIZONTALEXTENT, 0x7FFFFFFF, 0, kMaxSide},
      {LB_SETHORIZONTALEXTENT, LB_GETHORIZONTALEXTENT, k2p32p1, 0, kMaxSide},
      {LB_SETHORIZONTALEXTENT, LB_GETHORIZONTALEXTENT, k2p63, 0, 0},
      {LB_SETHORIZONTALEXTENT, LB_GETHORIZONTALEXTENT, 300, 0, 300},
      {CB_SETDROPPEDWIDTH, CB_GETDROPPEDWIDTH, 0x7FFFFFFF, kMaxSide, kMaxSide},
      {CB_SETDROPPEDWIDTH, CB_GETDROPPEDWIDTH, k2p32p1, kMaxSide, kMaxSide},
      {CB_SETDROPPEDWIDTH, CB_GETDROPPEDWIDTH, kMinus1, CB_ERR, 145},  // the box's own width
      {CB_SETDROPPEDWIDTH, CB_GETDROPPEDWIDTH, 400, 400, 400},
      {CB_SETMINVISIBLE, CB_GETMINVISIBLE, k2p31, 1, kMaxSide},
      {CB_SETMINVISIBLE, CB_GETMINVISIBLE, k2p32p1, 1, kMaxSide},
      {CB_SETMINVISIBLE, CB_GETMINVISIBLE, k2p63, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << U8(MessageName(c.set)) << " " << c.value);
    const bool combo = c.set != LB_SETHORIZONTALEXTENT;
    TWinControl* control = combo ? static_cast<TWinControl*>(NewCombo()) : NewList(false);
    EXPECT_EQ(SendMessage(control->Handle(), c.set, c.value, 0), c.answer);
    EXPECT_EQ(SendMessage(control->Handle(), c.get, 0, 0), c.kept);
    FreeObj(control);
  }
  // A measured item is no taller than an item may be.
  auto* tall = NewList<TTallList>(false);
  EXPECT_EQ(SendMessage(tall->Handle(), LB_GETITEMHEIGHT, 0, 0), 255);
  EXPECT_EQ(tall->ItemRect(2).Top - tall->ItemRect(1).Top, 255);
}

// The widest drop-down goes as far as the screen and its rectangle does not wrap.
TEST_F(ListBoundsTest, TheWidestDropDownStaysOnTheScreen) {
  TComboBox* combo = NewCombo();
  HWND h = combo->Handle();
  SendMessage(h, CB_SETDROPPEDWIDTH, 0x7FFFFFFF, 0);
  SendMessage(h, CB_SETMINVISIBLE, 0x7FFFFFFF, 0);
  TRect box, dropped, list;
  GetWindowRect(h, &box);
  SendMessage(h, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  combo->SetDroppedDown(true);
  driver->PumpUntilIdle();
  GetWindowRect(combo->ListHandle(), &list);
  EXPECT_EQ(dropped, Rect(box.Left, box.Top, list.Right, list.Bottom));
  EXPECT_EQ(list.Left, box.Left);
  EXPECT_EQ(list.Width(), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(list.Height(), 3 * combo->ItemHeight() + 2);
  combo->SetDroppedDown(false);
}

// The widest extent paints as any other: the items, their focus and the scroll to the end.
TEST_F(ListBoundsTest, TheWidestHorizontalExtentPaints) {
  TListBox* list = NewList(false);
  HWND h = list->Handle();
  list->SetFocus();
  SendMessage(h, LB_SETHORIZONTALEXTENT, 0x7FFFFFFF, 0);
  for (UINT code : {SB_LEFT, SB_PAGERIGHT, SB_RIGHT}) {
    SCOPED_TRACE(code);
    SendMessage(h, WM_HSCROLL, code, 0);
    UpdateWindow(h);
    driver->PumpUntilIdle();
    const TRect item = list->ItemRect(1);
    EXPECT_EQ(item.Width(), kMaxSide);
    EXPECT_GE(item.Right, list->ClientWidth());
    cairo_surface_t* s = GetWindowSurface(form->Handle());
    ASSERT_NE(s, nullptr);
    // The surface is the form's window, its frame included.
    TPoint at{list->ClientWidth() / 2, item.Top + 2};
    ClientToScreen(h, &at);
    TRect frame;
    GetWindowRect(form->Handle(), &frame);
    EXPECT_EQ(PixelOf(s, at.X - frame.Left, at.Y - frame.Top), static_cast<COLORREF>(ColorToRGB(clHighlight)));
  }
}

// Far rectangles go to the device saturated: a fill reaching past the ends of the coordinates
// covers the surface, a focus rectangle as wide marks only the dots on it.
TEST(ListBoundsGdi, FarRectanglesSaturateOnTheDevice) {
  constexpr Integer kMax = std::numeric_limits<Integer>::max(), kMin = std::numeric_limits<Integer>::min();
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap32(8, 4);
  HGDIOBJ old = SelectObject(dc, bmp);
  SetViewportOrgEx(dc, 3, 2, nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, Rect(kMin, kMin, kMax, kMax), red);
  EXPECT_EQ(GetPixel(dc, -3, -2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 4, 1), RGB(255, 0, 0));
  FillRect(dc, Rect(kMax - 1, 0, kMax, 1), static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));  // off the device
  EXPECT_EQ(GetPixel(dc, 4, 0), RGB(255, 0, 0));
  // The dots keep their places counted from the rectangle's far corner.
  DrawFocusRect(dc, Rect(-2, -2, kMax, kMax));
  EXPECT_EQ(GetPixel(dc, -3, -2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, -2, -2), RGB(0, 255, 255));
  EXPECT_EQ(GetPixel(dc, -1, -2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 0, -2), RGB(0, 255, 255));
  EXPECT_EQ(GetPixel(dc, -2, 0), RGB(0, 255, 255));
  TRect edge = Rect(kMin + 1, -2, kMax, kMax);
  DrawEdge(dc, edge, BDR_RAISEDOUTER, BF_TOP);
  EXPECT_NE(GetPixel(dc, 4, -2), RGB(255, 0, 0));
  SelectObject(dc, old);
  DeleteObject(red);
  DeleteObject(bmp);
  DeleteDC(dc);
}

}  // namespace list_bounds
}  // namespace
