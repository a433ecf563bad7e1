// Panels, labels, bevels, images, radio groups, scroll boxes, progress bars and masked edits.
#include "FormsFixture.h"
#include "sys/system/FormatSettings.h"
#include "sys/system/PropInfo.h"
#include "sys/system/Variant.h"
#include "sys/vcl/ctl/ComCtrls.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/Mask.h"

namespace {

// The calls a paint made, without the drawing state after each.
std::vector<String> Calls(const TCanvasRecorder& r) {
  // Each recorded line holds a call and then its drawing state, split by ") ". The cut keeps the
  // closing parenthesis, and a line with no such separator is kept whole. The first match wins, so
  // a caption that itself holds ") " would cut its call short.
  std::vector<String> calls;
  for (const String& line : r.Log) {
    auto end = line.find(u") ");
    calls.push_back(end == String::npos ? line : line.substr(0, end + 1));
  }
  return calls;
}

// Records what one WM_PAINT draws: it hooks a recorder into the control's canvas, sends the
// message directly and returns only the calls. It works for windowed controls and for graphic ones
// such as TLabel, TBevel and TImage.
template <class T>
std::vector<String> PaintLog(T* control) {
  TCanvasRecorder recorder;
  control->Canvas()->SetRecorder(&recorder);
  // The branch is chosen at compile time, so a control without a window needs no Handle(). A
  // control that has its window is invalidated first, because a paint with an empty update region
  // could draw nothing.
  if constexpr (std::is_base_of_v<TWinControl, T>)
    if (control->HandleAllocated()) InvalidateRect(control->Handle(), nullptr, 1);
  control->Perform(WM_PAINT, 0, 0);
  // The recorder is a local, so the canvas must let go of it before this function returns or it
  // would keep a dangling pointer.
  control->Canvas()->SetRecorder(nullptr);
  return Calls(recorder);
}

// Gives every test here a shown form "F" and a text measurer with fixed character widths, so
// expected sizes can be worked out by hand instead of depending on installed fonts.
class ExtCtrlsTest : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    // The measurer is replaced for the whole process, so the old one is kept for TearDown. The
    // swap comes before the form is made, so nothing on it is measured with another font.
    previous = SetTextMeasurer(&fixed);
    form = NewForm(u"F");
    form->Show();
  }
  void TearDown() override {
    // Put back first, because `fixed` dies with this fixture and must not stay installed.
    SetTextMeasurer(previous);
    FormsFixture::TearDown();
  }
  TFixedTextMeasurer fixed;  // characters 6 pixels wide at the default -11
  ITextMeasurer* previous = nullptr;
  TLogForm* form = nullptr;
};

// --- Radio groups ---

TEST_F(ExtCtrlsTest, RadioGroupItemIndexIsClamped) {
  auto* g = Add<TRadioGroup>(form, u"G", 10, 10);
  g->Items()->AddStrings({u"one", u"two", u"three"});
  struct Case {
    Integer set, expected;
  };
  // With three items the valid range is -1 to 2: -100 ends at -1, while 3 and 1000 end at 2. The
  // last case leaves the index at 0 for the steps after the loop.
  for (Case c : {Case{-100, -1}, Case{-1, -1}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{1000, 2}, Case{0, 0}}) {
    g->SetItemIndex(c.set);
    EXPECT_EQ(g->ItemIndex(), c.expected) << c.set;
    // An expected -1 matches no i, so this also checks that no button is checked when nothing is
    // chosen.
    for (Integer i = 0; i < 3; ++i) EXPECT_EQ(g->Buttons(i)->Checked(), i == c.expected) << c.set << "/" << i;
  }
  // Fewer items pull the index back.
  g->Items()->Delete(2);
  // The index is 0 here, still valid after the delete. With two items left, 5 is clamped to 1.
  g->SetItemIndex(5);
  EXPECT_EQ(g->ItemIndex(), 1);
}

// A radio group that logs its notifications and can be made read-only, so tests can check the
// order of events, how often they come and that a refused choice raises none.
class TGuardedGroup : public TRadioGroup {
  PM_CLASS(TGuardedGroup, TRadioGroup)
 public:
  explicit TGuardedGroup(TComponent* owner = nullptr) : TRadioGroup(owner) {}
  bool Modifiable = true;
  std::vector<String> Events;

 protected:
  bool CanModify() override { return Modifiable; }
  void Change() override {
    // The index is read during the call, so "Change 1" also shows that ItemIndex already had its
    // new value when Change ran. Click logs the same way.
    Events.push_back(u"Change " + IntToStr(ItemIndex()));
    inherited::Change();
  }
  void Click() override {
    Events.push_back(u"Click " + IntToStr(ItemIndex()));
    inherited::Click();
  }
};
PM_CLASS_IMPL(TGuardedGroup)

TEST_F(ExtCtrlsTest, ClickingARadioGroupButtonChangesTheIndexUnlessItMayNotModify) {
  auto* g = Add<TGuardedGroup>(form, u"G", 10, 10);
  g->Items()->AddStrings({u"one", u"two", u"three"});
  g->SetColumns(1);
  driver->Click(g->Buttons(1));
  // Chooses by caption through the driver, where the line before clicks the button itself; both
  // must raise the same pair of events.
  driver->Choose(g, u"three");
  EXPECT_EQ(g->ItemIndex(), 2);
  EXPECT_EQ(g->Events, (std::vector<String>{u"Change 1", u"Click 1", u"Change 2", u"Click 2"}));
  // From here a click must change neither the index nor the check marks, so button 0 stays
  // unchecked although it was clicked.
  g->Modifiable = false;
  driver->Click(g->Buttons(0));
  EXPECT_EQ(g->ItemIndex(), 2);
  EXPECT_FALSE(g->Buttons(0)->Checked());
  EXPECT_EQ(driver->Value(g, u"ItemIndex"), u"2");
  // The buttons stand in columns, top to bottom.
  g->SetColumns(2);
  // Three items in two columns make two rows: "one" and "two" share the first column and "three"
  // starts the second.
  EXPECT_EQ(g->Buttons(0)->Left(), g->Buttons(1)->Left());
  EXPECT_LT(g->Buttons(1)->Left(), g->Buttons(2)->Left());
}

// The keyboard in a group: Tab enters at the checked item, the arrows choose the next or the
// previous item (round the ends), each choice heard once; a read-only group moves the focus only.
TEST_F(ExtCtrlsTest, TabEntersARadioGroupAtItsCheckedItemAndTheArrowsChoose) {
  auto* before = Add<TEdit>(form, u"Before", 10, 200);
  auto* g = Add<TGuardedGroup>(form, u"G", 10, 10);
  g->SetHeight(100);
  g->Items()->AddStrings({u"one", u"two", u"three"});
  // Setting the index by code raises neither Change nor Click: the event list checked below starts
  // with the first arrow key, not with "Change 1".
  g->SetItemIndex(1);
  before->SetTabOrder(0);
  before->SetFocus();
  driver->PressKey(VK_TAB);
  EXPECT_EQ(driver->FocusedControl(), g->Buttons(1));
  EXPECT_EQ(g->ItemIndex(), 1);
  struct Step {
    Word key;
    Integer index;
  };
  // Starting from 1: Down gives 2, Down wraps to 0, Up wraps back to 2, then Left and Right act
  // like Up and Down and give 1 and 2.
  for (Step s : {Step{VK_DOWN, 2}, Step{VK_DOWN, 0}, Step{VK_UP, 2}, Step{VK_LEFT, 1}, Step{VK_RIGHT, 2}}) {
    driver->PressKey(s.key);
    EXPECT_EQ(g->ItemIndex(), s.index) << s.key;
    EXPECT_EQ(driver->FocusedControl(), g->Buttons(s.index)) << s.key;
    for (Integer i = 0; i < 3; ++i) EXPECT_EQ(g->Buttons(i)->Checked(), i == s.index) << s.key << "/" << i;
  }
  EXPECT_EQ(g->Events, (std::vector<String>{u"Change 2", u"Click 2", u"Change 0", u"Click 0", u"Change 2", u"Click 2",
                                            u"Change 1", u"Click 1", u"Change 2", u"Click 2"}));
  // A click on an item chooses it on release, once.
  g->Events.clear();
  driver->Click(g->Buttons(0));
  EXPECT_EQ(g->Events, (std::vector<String>{u"Change 0", u"Click 0"}));
  g->Modifiable = false;
  // The click left the focus on button 0. Down moves it to button 1, but the refused change keeps
  // the index at 0.
  driver->PressKey(VK_DOWN);
  EXPECT_EQ(g->ItemIndex(), 0);
  EXPECT_EQ(driver->FocusedControl(), g->Buttons(1));
}

// --- Panels, labels, bevels ---

TEST_F(ExtCtrlsTest, PanelPaintsBevelsThenItsCaptionByAlignment) {
  auto* p = Add<TPanel>(form, u"P", 0, 0);
  p->SetBounds(0, 0, 100, 40);
  p->SetCaption(u"Hi");
  p->SetBevelInner(bvLowered);
  // Both bevels are 2 pixels wide, outer and inner, so the face is inset by 4 on each side: 100 x
  // 40 becomes (4,4,96,36).
  p->SetBevelWidth(2);
  std::vector<String> log = PaintLog(p);
  // Two rings of the outer (raised) bevel, two of the inner (lowered) one, the face, the text.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], u"FillRect(4,4,96,36)");
  // The 25 characters end at the "$", which leaves the hexadecimal text format out of this check;
  // the cases below compare it in full.
  EXPECT_EQ(log.back().substr(0, 25), u"TextRect(4,4,96,36,'Hi',$");
  struct Case {
    TAlignment horizontal;
    TVerticalAlignment vertical;
    TTextFormat format;
  };
  const Case cases[] = {
      {taCenter, taVerticalCenter, TextFormat({tfExpandTabs, tfSingleLine, tfCenter, tfVerticalCenter})},
      {taLeftJustify, taAlignTop, TextFormat({tfExpandTabs, tfSingleLine, tfLeft, tfTop})},
      {taRightJustify, taAlignBottom, TextFormat({tfExpandTabs, tfSingleLine, tfRight, tfBottom})},
  };
  for (const Case& c : cases) {
    p->SetAlignment(c.horizontal);
    p->SetVerticalAlignment(c.vertical);
    EXPECT_EQ(PaintLog(p).back(), u"TextRect(4,4,96,36,'Hi',$" + IntToHex(static_cast<Integer>(c.format), 8) + u")");
  }
  p->SetShowCaption(false);
  // With the caption hidden no text call follows, so filling the face is the last call.
  EXPECT_EQ(PaintLog(p).back(), u"FillRect(4,4,96,36)");
}

TEST_F(ExtCtrlsTest, BevelKindDrawsTheChosenEdgesInTheFrame) {
  struct Case {
    TBevelKind kind;
    TBevelEdges edges;
    TSize client;
    TPoint at;  // in window coordinates
    TColor outer, inner;  // at `at` and one pixel further in
  };
  // Edge sets are bit masks with one bit for each edge, so they combine with |.
  const TBevelEdges top = 1 << beTop, bottom = 1 << beBottom, left = 1 << beLeft;
  const Case cases[] = {
      {bkNone, kAllBevelEdges, {100, 40}, {50, 0}, clBtnFace, clBtnFace},
      {bkFlat, kAllBevelEdges, {98, 38}, {50, 0}, clBtnShadow, clBtnFace},
      {bkTile, TBevelEdges(top | bottom), {100, 36}, {50, 0}, clBtnShadow, clBtnHighlight},
      {bkSoft, left, {98, 40}, {0, 20}, clBtnShadow, cl3DLight},
  };
  // The client size shows how much each kind takes: bkFlat 1 pixel an edge (100 to 98), bkTile and
  // bkSoft 2. Only the chosen edges count, so bkTile on top and bottom gives 40 - 4 = 36 and
  // leaves the width at 100.
  for (const Case& c : cases) {
    auto* p = Add<TPanel>(form, u"P", 0, 0);
    p->SetBounds(0, 0, 100, 40);
    // The panel's own outer bevel is switched off, or it would be drawn at the client's edge and
    // could be taken for the frame's colours.
    p->SetBevelOuter(bvNone);
    p->SetBevelKind(c.kind);
    p->SetBevelEdges(c.edges);
    p->HandleNeeded();
    driver->PumpUntilIdle();
    EXPECT_EQ(p->ClientWidth(), c.client.cx) << c.kind;
    EXPECT_EQ(p->ClientHeight(), c.client.cy) << c.kind;
    // A window DC is needed because the bevel lies in the frame, outside the client area that
    // GetDC covers.
    HDC dc = GetWindowDC(p->Handle());
    // The second probe goes one pixel inward: down from a point on the top edge, otherwise right
    // from a point on the left edge.
    const TPoint in = c.at.Y == 0 ? TPoint{c.at.X, 1} : TPoint{1, c.at.Y};
    EXPECT_EQ(GetPixel(dc, c.at.X, c.at.Y), static_cast<COLORREF>(ColorToRGB(c.outer))) << c.kind;
    EXPECT_EQ(GetPixel(dc, in.X, in.Y), static_cast<COLORREF>(ColorToRGB(c.inner))) << c.kind;
    ReleaseDC(p->Handle(), dc);
    FreeObj(p);
  }
}

TEST_F(ExtCtrlsTest, LabelPanelAndRadioGroupPropertiesArePublished) {
  auto* label = Add<TLabel>(form, u"L", 0, 0);
  auto* panel = Add<TPanel>(form, u"P", 0, 50);
  auto* group = Add<TRadioGroup>(form, u"G", 0, 100);
  // The group needs two items before the table sets ItemIndex to 1, or the value would be clamped
  // to a smaller one.
  group->Items()->Add(u"a");
  group->Items()->Add(u"b");
  struct Case {
    TObject* object;
    String property, value;
  };
  const Case cases[] = {
      {label, u"Alignment", u"taRightJustify"},    {label, u"Layout", u"tlBottom"},
      {label, u"EllipsisPosition", u"epEndEllipsis"}, {label, u"WordWrap", u"True"},
      {label, u"ShowAccelChar", u"False"},          {label, u"Transparent", u"False"},
      {label, u"AutoSize", u"False"},               {panel, u"VerticalAlignment", u"taAlignTop"},
      {panel, u"BevelOuter", u"bvLowered"},         {panel, u"BevelInner", u"bvRaised"},
      {panel, u"BevelWidth", u"3"},                 {panel, u"BevelKind", u"bkFlat"},
      {panel, u"BevelEdges", u"[beLeft,beBottom]"}, {panel, u"BorderStyle", u"bsSingle"},
      {panel, u"BorderWidth", u"2"},                {panel, u"ShowCaption", u"False"},
      {panel, u"ParentBackground", u"False"},       {panel, u"Alignment", u"taLeftJustify"},
      {group, u"Columns", u"2"},                    {group, u"ItemIndex", u"1"},
  };
  for (const Case& c : cases) {
    const TPropInfo* prop = GetPropInfo(c.object->ClassType(), c.property);
    ASSERT_NE(prop, nullptr) << StringToUTF8(c.property);
    // Each value goes in as text and is converted to the property's own type, as in
    // "taRightJustify" to an enumeration value or "3" to a number.
    SetPropValue(c.object, prop, Variant(c.value));
    // Sets are read back through GetSetProp, with its last argument asking for the brackets; the
    // rest go through a variant. Looking at front() requires that no value in the table is empty.
    const String got = c.value.front() == u'[' ? GetSetProp(c.object, prop, true) : VarToStr(GetPropValue(c.object, prop));
    EXPECT_EQ(got, c.value) << StringToUTF8(c.property);
  }
  // The setters ran, not just a store.
  EXPECT_EQ(label->Layout(), tlBottom);
  EXPECT_EQ(panel->BevelEdges(), TBevelEdges((1 << beLeft) | (1 << beBottom)));
  EXPECT_EQ(group->ItemIndex(), 1);
  EXPECT_EQ(group->Buttons(1)->Checked(), true);
  // Object properties: the label's FocusControl, the group's Items.
  auto* edit = Add<TEdit>(form, u"E", 0, 200);
  // Object properties travel as ordinals that hold the pointer, hence the casts here and in the
  // check of Items.
  SetOrdProp(label, GetPropInfo(label->ClassType(), u"FocusControl"), reinterpret_cast<NativeInt>(edit));
  EXPECT_EQ(label->FocusControl(), edit);
  EXPECT_EQ(GetOrdProp(group, GetPropInfo(group->ClassType(), u"Items")), reinterpret_cast<NativeInt>(group->Items()));
  // A name that the enumeration doesn't have must raise an error instead of storing some value.
  EXPECT_THROW(SetPropValue(panel, GetPropInfo(panel->ClassType(), u"BevelKind"), Variant(String(u"bkDeep"))),
               EPropertyConvertError);
}

TEST_F(ExtCtrlsTest, LabelAutoSizeAlignmentAndOrientation) {
  auto* l = Add<TLabel>(form, u"L", 100, 10);
  l->SetCaption(u"&Name:");  // 5 characters shown
  // Five characters of 6 pixels make 30; the "&" only marks the accelerator and takes no room.
  EXPECT_EQ(l->Width(), 30);
  EXPECT_EQ(l->Height(), 13);
  l->SetAutoSize(false);
  l->SetWidth(60);
  l->SetAlignment(taRightJustify);
  // The label spans 100 to 160 before this call. Shrinking to 30 with right alignment holds the
  // edge at 160, so Left becomes 130. When the "&" is shown too, the width is 36 and Left 124.
  l->SetAutoSize(true);  // keeps the right edge
  EXPECT_EQ(l->Left(), 130);
  EXPECT_EQ(l->Width(), 30);
  l->SetShowAccelChar(false);  // now "&" shows
  EXPECT_EQ(l->Width(), 36);
  EXPECT_EQ(l->Left(), 124);
  l->SetShowAccelChar(true);
  l->SetAlignment(taLeftJustify);
  struct Case {
    Integer orientation;
    Integer width, height;
    String text;
  };
  // Orientation counts tenths of a degree. A quarter turn swaps width and height; at 900 the text
  // starts at the bottom left and runs up, at 2700 it starts at the top right and runs down. The
  // last case returns to level text, and its empty string skips the paint check.
  for (Case c : {Case{900, 13, 30, u"TextOut(0,30,'&Name:')"}, Case{2700, 13, 30, u"TextOut(13,0,'&Name:')"},
                 Case{0, 30, 13, u""}}) {
    l->Font()->SetOrientation(c.orientation);
    EXPECT_EQ(l->Width(), c.width) << c.orientation;
    EXPECT_EQ(l->Height(), c.height) << c.orientation;
    if (!c.text.empty()) {
      EXPECT_EQ(PaintLog(l).back(), c.text);
    }
  }
}

TEST_F(ExtCtrlsTest, LabelPaintShowsTheAcceleratorAndItsLayout) {
  auto* l = Add<TLabel>(form, u"L", 0, 0);
  l->SetCaption(u"&Go");
  l->SetAutoSize(false);
  l->SetBounds(0, 0, 40, 30);
  struct Case {
    bool showAccel;
    TTextLayout layout;
    bool transparent;
    std::vector<String> log;
  };
  const String fmt = IntToHex(static_cast<Integer>(TextFormat({tfExpandTabs})), 8);
  const String noPrefix = IntToHex(static_cast<Integer>(TextFormat({tfExpandTabs, tfNoPrefix})), 8);
  const String calc = IntToHex(static_cast<Integer>(TextFormat({tfExpandTabs, tfCalcRect})), 8);
  // An opaque label fills its background first, a transparent one doesn't. Bottom layout needs a
  // measuring pass (tfCalcRect) before the drawing one: text 13 high in a height of 30 starts at
  // 17. Hiding the accelerator adds tfNoPrefix, so "&" is drawn as it stands.
  const Case cases[] = {
      {true, tlTop, false, {u"FillRect(0,0,40,30)", u"TextRect(0,0,40,30,'&Go',$" + fmt + u")"}},
      {false, tlTop, true, {u"TextRect(0,0,40,30,'&Go',$" + noPrefix + u")"}},
      {true, tlBottom, true, {u"TextRect(0,0,40,30,'&Go',$" + calc + u")", u"TextRect(0,17,40,30,'&Go',$" + fmt + u")"}},
  };
  for (const Case& c : cases) {
    l->SetShowAccelChar(c.showAccel);
    l->SetLayout(c.layout);
    l->SetTransparent(c.transparent);
    EXPECT_EQ(PaintLog(l), c.log);
  }
}

TEST_F(ExtCtrlsTest, ALabelsAcceleratorFocusesItsControl) {
  auto* first = Add<TEdit>(form, u"First", 10, 10);
  auto* target = Add<TEdit>(form, u"Target", 10, 40);
  auto* l = Add<TLabel>(form, u"L", 10, 70);
  l->SetCaption(u"&Target");
  l->SetFocusControl(target);
  first->SetFocus();
  driver->TypeText(u"x");  // the edit wants its characters: no accelerator
  EXPECT_EQ(driver->FocusedControl(), first);
  driver->PressKey('T', ssAlt);
  // The accelerator arrives as the character message that goes with Alt+T. Its lower-case "t" must
  // match the capital in "&Target".
  InputRouter().KeyEvent(0, WM_SYSCHAR, 0, ssAlt, u"t");
  driver->PumpUntilIdle();
  EXPECT_EQ(driver->FocusedControl(), target);
  FreeObj(target);  // the label lets go of it
  EXPECT_EQ(l->FocusControl(), nullptr);
}

TEST_F(ExtCtrlsTest, BevelShapesDrawTheirLines) {
  auto* b = Add<TBevel>(form, u"B", 0, 0);
  b->SetBounds(0, 0, 20, 10);
  struct Case {
    TBevelShape shape;
    std::vector<String> log;
  };
  // The box's corners are the last pixels, 19 and 9, of a 20 x 10 control. The line shapes are two
  // adjacent lines, and LineTo leaves out its end point, so they run to 20 or 10. A spacer draws
  // nothing.
  const Case cases[] = {
      {bsBox, {u"Polyline([0,9 0,0 19,0])", u"Polyline([19,0 19,9 0,9])"}},
      {bsTopLine, {u"MoveTo(0,0)", u"LineTo(20,0)", u"MoveTo(0,1)", u"LineTo(20,1)"}},
      {bsRightLine, {u"MoveTo(18,0)", u"LineTo(18,10)", u"MoveTo(19,0)", u"LineTo(19,10)"}},
      {bsSpacer, {}},
  };
  for (const Case& c : cases) {
    b->SetShape(c.shape);
    EXPECT_EQ(PaintLog(b), c.log) << c.shape;
  }
}

TEST_F(ExtCtrlsTest, ImagePlacesItsPicture) {
  auto* img = Add<TImage>(form, u"I", 0, 0);
  TBitmap* bmp = New<TBitmap>();
  bmp->SetSize(40, 20);
  img->Picture()->SetGraphic(bmp);
  // The caller still owns the bitmap after SetGraphic and frees it here; the picture must go on
  // reporting 40 x 20 without it.
  FreeObj(bmp);
  img->SetBounds(0, 0, 100, 100);
  struct Case {
    bool stretch, center, proportional;
    TRect dest;
  };
  // Centring gives (100 - 40) / 2 = 30 and (100 - 20) / 2 = 40. Stretching in proportion uses the
  // smaller scale, 100 / 40 = 2.5, for 100 x 50, which centred starts at 25. Proportional alone
  // doesn't enlarge a picture that already fits.
  const Case cases[] = {
      {false, false, false, Rect(0, 0, 40, 20)},   {false, true, false, Rect(30, 40, 70, 60)},
      {true, false, false, Rect(0, 0, 100, 100)},  {true, false, true, Rect(0, 0, 100, 50)},
      {true, true, true, Rect(0, 25, 100, 75)},     {false, false, true, Rect(0, 0, 40, 20)},
  };
  for (const Case& c : cases) {
    img->SetStretch(c.stretch);
    img->SetCenter(c.center);
    img->SetProportional(c.proportional);
    EXPECT_EQ(img->DestRect(), c.dest) << c.stretch << c.center << c.proportional;
  }
  img->SetAutoSize(true);
  EXPECT_EQ(img->BoundsRect(), Rect(0, 0, 40, 20));
}

// --- Scroll boxes and progress bars ---

TEST_F(ExtCtrlsTest, ScrollBoxRangesFollowTheChildrenAndScrollInViewMovesThem) {
  form->Hide();  // no windows: the client is the box's bounds, with no room taken by bars
  auto* box = Add<TScrollBox>(form, u"S", 0, 0);
  box->SetBounds(0, 0, 100, 80);
  auto* near = Add<TPanel>(box, u"Near", 10, 10);
  near->SetBounds(10, 10, 50, 20);
  auto* far = Add<TPanel>(box, u"Far", 150, 200);
  far->SetBounds(150, 200, 50, 30);
  // A range reaches the far edge of the furthest child: 150 + 50 = 200 across and 200 + 30 = 230
  // down.
  EXPECT_EQ(box->HorzScrollBar()->Range(), 200);
  EXPECT_EQ(box->VertScrollBar()->Range(), 230);
  EXPECT_TRUE(box->VertScrollBar()->IsScrollBarVisible());
  // Scrolls just enough to show the far edges: 200 - 100 = 100 and 230 - 80 = 150. Children are
  // really moved, so their bounds read relative to the scrolled view and Near's left becomes 10 -
  // 100 = -90.
  box->ScrollInView(far);
  EXPECT_EQ(box->HorzScrollBar()->Position(), 100);
  EXPECT_EQ(box->VertScrollBar()->Position(), 150);
  EXPECT_EQ(far->BoundsRect(), Rect(50, 50, 100, 80));
  EXPECT_EQ(near->Left(), -90);
  box->ScrollInView(near);  // to the near edge: the control ends up at the client's corner
  EXPECT_EQ(box->HorzScrollBar()->Position(), 10);
  EXPECT_EQ(box->VertScrollBar()->Position(), 10);
  EXPECT_EQ(near->BoundsRect(), Rect(0, 0, 50, 20));
  box->HorzScrollBar()->SetMargin(4);
  box->VertScrollBar()->SetMargin(4);
  // The margin keeps 4 pixels between the control and the client's edge, so both positions go from
  // 10 to 6.
  box->ScrollInView(near);
  EXPECT_EQ(near->BoundsRect(), Rect(4, 4, 54, 24));
  // Positions stay inside the range.
  box->VertScrollBar()->SetPosition(1000);
  EXPECT_EQ(box->VertScrollBar()->Position(), 150);
  EXPECT_EQ(far->Top(), 50);
  box->VertScrollBar()->SetPosition(-5);
  EXPECT_EQ(box->VertScrollBar()->Position(), 0);
  // Turning automatic scrolling off drops the computed ranges to 0, and the bars go with them.
  box->SetAutoScroll(false);
  EXPECT_EQ(box->VertScrollBar()->Range(), 0);
  EXPECT_FALSE(box->VertScrollBar()->IsScrollBarVisible());
}

TEST_F(ExtCtrlsTest, AScrollBoxsWindowBarsFollowItsRangesAndMoveItsContent) {
  auto* box = Add<TScrollBox>(form, u"S", 0, 0);
  box->SetBorderStyle(bsNone);
  box->SetBounds(0, 0, 100, 80);
  box->HandleNeeded();
  auto* tall = Add<TPanel>(box, u"Tall", 10, 10);
  tall->SetBounds(10, 10, 50, 300);
  // Reads the style afresh on each call, because the bars come and go as the children change.
  auto style = [&] { return static_cast<Cardinal>(GetWindowLong(box->Handle(), GWL_STYLE)); };
  auto info = [&](Integer bar) {
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    GetScrollInfo(box->Handle(), bar, &si);
    return si;
  };
  // Only the vertical bar: it takes its width from the client area.
  EXPECT_TRUE(style() & WS_VSCROLL);
  EXPECT_FALSE(style() & WS_HSCROLL);
  EXPECT_EQ(box->ClientWidth(), 100 - GetSystemMetrics(SM_CXVSCROLL));
  SCROLLINFO v = info(SB_VERT);
  // The content ends at 10 + 300 = 310, and nMax is the last unit inside it, 309. With a page of
  // 80 the position can't pass 310 - 80 = 230.
  EXPECT_EQ(v.nMax, 309);
  EXPECT_EQ(v.nPage, 80u);
  EXPECT_EQ(v.nPos, 0);
  struct Step {
    UINT code;
    Integer position;
  };
  // A line is 8 pixels and a page is the client height, 80: 0, 8, 88, then the end at 230, where
  // another line down changes nothing; back by 8 to 222 and by 80 to 142. SB_ENDSCROLL moves
  // nothing.
  const Step steps[] = {{SB_LINEDOWN, 8}, {SB_PAGEDOWN, 88}, {SB_BOTTOM, 230}, {SB_LINEDOWN, 230},
                        {SB_LINEUP, 222}, {SB_PAGEUP, 142},  {SB_TOP, 0},      {SB_ENDSCROLL, 0}};
  for (const Step& s : steps) {
    box->Perform(WM_VSCROLL, s.code, 0);
    EXPECT_EQ(box->VertScrollBar()->Position(), s.position) << s.code;
    EXPECT_EQ(info(SB_VERT).nPos, s.position) << s.code;
    EXPECT_EQ(tall->Top(), 10 - s.position) << s.code;
  }
  // Dragging the thumb reports its track position.
  SCROLLINFO track;
  track.fMask = SIF_POS;
  track.nPos = 120;
  SetScrollInfo(box->Handle(), SB_VERT, &track, false);
  // The high word of the message's parameter carries the position, here the same 120 that was just
  // stored in the bar.
  box->Perform(WM_VSCROLL, SB_THUMBPOSITION | (120 << 16), 0);
  EXPECT_EQ(box->VertScrollBar()->Position(), 120);
  // A wide child brings the horizontal bar, which narrows the height in turn.
  auto* wide = Add<TPanel>(box, u"Wide", 0, 0);
  wide->SetBounds(0, 0, 400, 20);
  EXPECT_TRUE(style() & WS_HSCROLL);
  EXPECT_EQ(info(SB_VERT).nPage, static_cast<UINT>(80 - GetSystemMetrics(SM_CYHSCROLL)));
  // Content that fits hides both.
  FreeObj(wide);
  // The panel now ends at 10 + 20 = 30, well inside 80, so the scroll position left at 120 must
  // return to 0 as the bars go.
  tall->SetHeight(20);
  EXPECT_FALSE(style() & (WS_HSCROLL | WS_VSCROLL));
  EXPECT_EQ(box->VertScrollBar()->Position(), 0);
}

TEST_F(ExtCtrlsTest, ProgressBarStepsClampsAndKeepsItsPositionAcrossRecreateWnd) {
  auto* bar = Add<TProgressBar>(form, u"Bar", 0, 0);
  bar->SetParams(0, 30);
  bar->SetStep(10);
  bar->HandleNeeded();
  struct Step {
    int op;  // 0 StepIt, 1 SetPosition
    Integer value, expected;
  };
  // Stepping past the end wraps instead of stopping: 30 + 10 = 40, less the 31 positions from 0 to
  // 30, is 9. SetPosition clamps, so 50 becomes 30 and -4 becomes 0.
  for (Step s : {Step{0, 0, 10}, Step{0, 0, 20}, Step{0, 0, 30}, Step{0, 0, 9}, Step{1, 50, 30}, Step{1, -4, 0}}) {
    if (s.op == 0)
      bar->StepIt();
    else
      bar->SetPosition(s.value);
    EXPECT_EQ(bar->Position(), s.expected) << s.op << "/" << s.value;
  }
  bar->SetPosition(17);
  bar->SetOrientation(pbVertical);  // a new window
  EXPECT_EQ(bar->Position(), 17);
  // With a zero first parameter the message returns the upper limit, which shows that the new
  // window was given the range as well as the position.
  EXPECT_EQ(SendMessage(bar->Handle(), PBM_GETRANGE, 0, 0), 30);
  EXPECT_THROW(bar->SetParams(10, 5), EInvalidOperation);
}

// The native-class controls draw their faces in the window's paint cycle.
TEST_F(ExtCtrlsTest, NativeClassControlsPaintIntoTheirWindows) {
  auto* button = Add<TButton>(form, u"B", 10, 10);
  auto* bar = Add<TProgressBar>(form, u"Bar", 10, 50);
  bar->SetBounds(10, 50, 100, 10);
  bar->SetPosition(50);
  auto* edit = Add<TEdit>(form, u"E", 10, 80);
  edit->SetColor(clYellow);
  for (TWinControl* c : {static_cast<TWinControl*>(button), static_cast<TWinControl*>(bar),
                         static_cast<TWinControl*>(edit)})
    c->HandleNeeded();
  driver->PumpUntilIdle();
  struct Case {
    TWinControl* control;
    TPoint at;
    TColor expected;
  };
  // The bar is half full, so x 20 lies in the filled part and x 80 beyond it.
  const Case cases[] = {{button, {5, 20}, clBtnFace}, {bar, {20, 5}, clHighlight}, {bar, {80, 5}, clBtnFace},
                        {edit, {100, 10}, clYellow}};
  for (const Case& c : cases) {
    HDC dc = GetDC(c.control->Handle());
    EXPECT_EQ(GetPixel(dc, c.at.X, c.at.Y), static_cast<COLORREF>(ColorToRGB(c.expected))) << StringToUTF8(c.control->Name());
    ReleaseDC(c.control->Handle(), dc);
  }
}

// --- Masked edits ---

class MaskTest : public ExtCtrlsTest {
 protected:
  // Makes a focused masked edit with the caret at its first place. AutoSelect goes off before the
  // focus arrives and the caret is set after it, so that typing starts at place 0 with nothing
  // selected. The caller may free the edit to make the next one.
  TMaskEdit* NewMaskEdit(const String& mask) {
    auto* e = Add<TMaskEdit>(form, u"M", 10, 10);
    e->SetEditMask(mask);
    e->SetAutoSelect(false);
    e->SetFocus();
    e->SetSelStart(0);
    return e;
  }
  void SetUp() override {
    ExtCtrlsTest::SetUp();
    // The settings are global, so the whole record is saved and TearDown puts it back. The
    // separators are fixed because "/" and ":" in a mask show as these characters: 99/99/9999
    // reads "__.__.____" here.
    saved = FormatSettings();
    FormatSettings().DateSeparator = u'.';
    FormatSettings().TimeSeparator = u':';
  }
  void TearDown() override {
    FormatSettings() = saved;
    ExtCtrlsTest::TearDown();
  }
  TFormatSettings saved;
};

TEST_F(MaskTest, AClickOnALiteralPutsTheCaretOnTheNextPlace) {
  // "__.__.____" at 6 pixels a character from x 2: the first "." spans 14..20.
  struct Case {
    Integer x, caret;
  };
  // The caret goes to the nearest gap between characters, and from a literal on to the next place:
  // 4 / 6 rounds to 1; 13 / 6 rounds to 2, the first ".", so 3; 16 / 6 rounds to 3. An x past the
  // 60 pixels of text gives the end, 10.
  const Case cases[] = {{2 + 4, 1}, {2 + 13, 3}, {2 + 16, 3}, {2 + 64, 10}};
  for (const Case& c : cases) {
    TMaskEdit* e = NewMaskEdit(u"!99/99/9999;1;_");
    driver->MouseDown(e, TPoint{c.x, 5});
    driver->MouseUp(e, TPoint{c.x, 5});
    EXPECT_EQ(e->SelStart(), c.caret) << c.x;
    EXPECT_EQ(e->SelLength(), 0) << c.x;
    FreeObj(e);
  }
}

TEST_F(MaskTest, ADateMaskTakesDigitsAroundItsSeparators) {
  struct Case {
    String mask, typed, editText, text;
  };
  // A mask has three parts: the places, whether the literals are kept in the text (1) or dropped
  // (0), and the character shown for a blank. EditText is what is seen; MaskedText has spaces for
  // blanks, so "0102" under a 0 mask gives "0102" and four spaces.
  const Case cases[] = {
      {u"!99/99/9999;1;_", u"", u"__.__.____", u"  .  .    "},
      {u"!99/99/9999;1;_", u"13122026", u"13.12.2026", u"13.12.2026"},
      {u"!99/99/9999;1;_", u"1x3", u"13.__.____", u"13.  .    "},  // letters are refused
      {u"!99/99/9999;0;_", u"0102", u"01.02.____", u"0102    "},
      {u"!9999/99/99;1; ", u"2026121", u"2026.12.1 ", u"2026.12.1 "},
  };
  for (const Case& c : cases) {
    TMaskEdit* e = NewMaskEdit(c.mask);
    driver->TypeText(c.typed);
    EXPECT_EQ(e->EditText(), c.editText) << StringToUTF8(c.mask + u" " + c.typed);
    EXPECT_EQ(e->MaskedText(), c.text) << StringToUTF8(c.mask + u" " + c.typed);
    // The length limit is the mask's own length with its literals, even where MaskedText drops
    // them.
    EXPECT_EQ(e->MaxLength(), static_cast<Integer>(c.editText.size()));
    FreeObj(e);
  }
}

TEST_F(MaskTest, ATimeMaskEditsInPlaceAndValidatesRequiredPlaces) {
  TMaskEdit* e = NewMaskEdit(u"!90:00;1;_");
  driver->TypeText(u"0930");
  EXPECT_EQ(e->EditText(), u"09:30");
  driver->PressKey(VK_BACK);  // blanks the last place, the literal stays
  EXPECT_EQ(e->EditText(), u"09:3_");
  // In this mask 9 is an optional digit and 0 a required one, so the blank last place fails
  // validation, and the caret is then on that place, 4.
  EXPECT_THROW(e->ValidateEdit(), EDBEditError);
  EXPECT_EQ(e->SelStart(), 4);
  driver->TypeText(u"5");
  EXPECT_NO_THROW(e->ValidateEdit());
  e->SetSelStart(0);
  e->SetSelLength(2);
  // Clearing blanks the two selected places where they stand; nothing after them moves left.
  e->Perform(WM_CLEAR);
  EXPECT_EQ(e->EditText(), u"__:35");
  // Escaped separators are literals of their own.
  e->SetEditMask(u"99\\:99\\:99;1;0");
  e->SetMaskedText(u"01:02:03");
  EXPECT_EQ(e->EditText(), u"01:02:03");
  GuiBackend().SetClipboardText(u"1122x3");
  e->SetSelStart(0);
  // "1122" fills four places and steps over the colon, then "x" ends the paste, so the "3" is
  // never used and the old "03" stays.
  e->PasteFromClipboard();  // typed until the first refused character
  EXPECT_EQ(e->EditText(), u"11:22:03");
  EXPECT_TRUE(e->Modified());
}

TEST_F(MaskTest, EscResetsAndLeavingWithAMissingPlaceRaises) {
  auto* other = Add<TEdit>(form, u"Other", 10, 60);
  TMaskEdit* e = NewMaskEdit(u"!00:00;1;_");
  e->SetMaskedText(u"12:34");
  // Leaving and coming back makes "12:34" the text the edit was entered with, which is what Escape
  // restores. The edit first got the focus while still blank.
  other->SetFocus();
  e->SetFocus();
  e->SetSelStart(0);
  driver->TypeText(u"9");
  EXPECT_EQ(e->EditText(), u"92:34");
  driver->PressKey(VK_ESCAPE);
  EXPECT_EQ(e->EditText(), u"12:34");
  e->SetSelStart(3);
  // Delete blanks the place at the caret without pulling the "4" forward. The gap is a required
  // place, so the exit message raises.
  driver->PressKey(VK_DELETE);
  EXPECT_EQ(e->EditText(), u"12:_4");
  EXPECT_THROW(e->Perform(CM_EXIT, 0, 0), EDBEditError);
}

// Characters beyond the first plane: typed, deleted and overwritten whole.
class MaskPairTest : public MaskTest {};

// No place of a mask takes a pair: it is refused once, with one beep, and typing goes on.
TEST_F(MaskPairTest, ATypedPairIsRefusedOnceWithOneBeep) {
  struct Case {
    String mask, typed, editText;
    Integer beeps;
  };
  // Each of these characters takes two UTF-16 units in a String, yet counts as one refusal. The
  // caret doesn't move on a refusal, so the digits around it fill consecutive places.
  const Case cases[] = {
      {u"000;1;_", u"1\U0001F600" u"2", u"12_", 1},
      {u"000;1;_", u"\U0001F600\U0001F603", u"___", 2},
      {u"0-0;1;_", u"\U0001F600" u"45", u"4-5", 1},
  };
  for (const Case& c : cases) {
    TMaskEdit* e = NewMaskEdit(c.mask);
    // The driver's count runs on across cases, so each one compares the difference.
    const Integer before = driver->Beeps();
    driver->TypeText(c.typed);
    EXPECT_EQ(e->EditText(), c.editText) << U8(c.mask + u" " + c.typed);
    EXPECT_EQ(driver->Beeps() - before, c.beeps) << U8(c.mask + u" " + c.typed);
    FreeObj(e);
  }
}

// A pair set around the mask goes whole under Backspace, Delete, Clear and a typed digit: no
// half stays behind, and a literal's place gets its literal back.
TEST_F(MaskPairTest, APairSetAroundTheMaskLeavesWhole) {
  struct Case {
    const char* name;
    String mask, text;
    Integer selStart, selLength;
    Word key;      // pressed when not 0
    String typed;  // typed when not empty
    String editText;
    Integer caret;
  };
  // Positions count UTF-16 units: "1" and a pair end at 3, and the pair alone is units 1 and 2. In
  // "0-0" the pair covers the first place and the hyphen, so deleting it must give "_-7". A digit
  // typed over a pair takes the first unit's place and blanks the second.
  const Case cases[] = {
      {"backspace after the pair", u"000;1;_", u"1\U0001F600", 3, 0, VK_BACK, u"", u"1__", 1},
      {"delete before the pair", u"000;1;_", u"1\U0001F600", 1, 0, VK_DELETE, u"", u"1__", 1},
      {"delete reaching a literal's place", u"0-0;1;_", u"\U0001F600" u"7", 0, 0, VK_DELETE, u"", u"_-7", 0},
      {"a digit over the pair", u"000;1;_", u"\U0001F600" u"1", 0, 0, 0, u"5", u"5_1", 1},
      {"clearing the pair", u"000;1;_", u"1\U0001F600", 1, 2, 0, u"", u"1__", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMaskEdit* e = NewMaskEdit(c.mask);
    // Put around the mask by a plain message (a text set by code would be formatted).
    e->SelectAll();
    SendMessage(e->Handle(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(c.text.c_str()));
    e->SetSelStart(c.selStart);
    e->SetSelLength(c.selLength);
    // Each case does one thing: a key if it has one, otherwise its typed text, otherwise a clear
    // of the selection.
    if (c.key)
      driver->PressKey(c.key);
    else if (!c.typed.empty())
      driver->TypeText(c.typed);
    else
      e->Perform(WM_CLEAR);
    EXPECT_EQ(U8(e->EditText()), U8(c.editText));
    EXPECT_EQ(e->SelStart(), c.caret);
    EXPECT_EQ(e->SelLength(), 0);
    FreeObj(e);
  }
}

}  // namespace
