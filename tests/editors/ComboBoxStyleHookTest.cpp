#include "EditorsFixture.h"
#include "controls/StyleManagerFake.h"
#include "editors/uNCLComboBoxStyleHook.h"
#include "editors/uPmComboBox.h"
#include "sys/vcl/ctl/Input.h"

namespace {

class ComboBoxStyleHookTest : public EditorsFixture {
 public:
  void SetUp() override {
    EditorsFixture::SetUp();
    UseCustomStyle();
    for (const auto& [name, colour] : colours) manager->Colors[name] = colour;
  }
  TPmComboBox* NewBox(TComboBoxStyle style) {
    auto* b = New<TPmComboBox>(form);
    b->SetParent(form);
    b->SetBounds(10, 10, 120, 21);
    b->SetStyle(style);
    for (const char16_t* s : {u"Alpha", u"Beta"}) b->Items()->Add(s);
    b->HandleNeeded();
    b->Perform(WM_NULL, 0, 0);  // the hook comes with the next message
    return b;
  }
  TNCLCustComboBoxStyleHook* HookOf(TWinControl* b) { return dynamic_cast<TNCLCustComboBoxStyleHook*>(StyleHookOf(b)); }
  // The colour a colour message of the edit part is answered with.
  TColor EditPartColour(TWinControl* b) {
    TMessage msg{WM_CTLCOLOREDIT, 0, 0, 0};
    EXPECT_TRUE(HookOf(b)->HandleMessage(msg));
    return HookOf(b)->Brush()->Color();
  }
  TStyleManagerScope manager;
  const std::pair<const char16_t*, TColor> colours[7] = {
      {u"acl_editbackfocused", 0x000011}, {u"acl_controlbasiccolorfull", 0x000022}, {u"acl_editbackenabled", 0x000033},
      {u"acl_editframeunfocused", 0x000044}, {u"acl_editbackdisabled", 0x000055}, {u"acl_editframedisabled", 0x000066},
      {u"acl_stylefontcolor", 0x000077}};
};

TEST_F(ComboBoxStyleHookTest, FrameAndEditPartColoursFollowFocusAndReadOnly) {
  TPmComboBox* b = NewBox(csDropDownList);
  ASSERT_NE(HookOf(b), nullptr);
  EXPECT_GT(PaintedPixels(b, 0x000044), 0);  // unfocused frame
  b->SetFocus();
  EXPECT_GT(PaintedPixels(b, 0x000022), 0);  // focused frame
  EXPECT_EQ(PaintedPixels(b, 0x000044), 0);
  EXPECT_EQ(EditPartColour(b), 0x000033);  // the edit part stays in the enabled colour
  b->SetColor(0x0A0B0C);
  EXPECT_EQ(EditPartColour(b), 0x0A0B0C);  // an explicit colour wins while enabled
  b->SetColor(clWindow);
  Other()->SetFocus();
  b->SetReadOnly(true);  // disabled with the read-only colour
  EXPECT_GT(PaintedPixels(b, 0x000066), 0);
  EXPECT_EQ(EditPartColour(b), 0x000055);
  EXPECT_EQ(HookOf(b)->ArrowImageIndex(), 0);
}

TEST_F(ComboBoxStyleHookTest, ArrowImageAndButtonAreaByStateAndReadingOrder) {
  TPmComboBox* b = NewBox(csDropDownList);
  TNCLCustComboBoxStyleHook* hook = HookOf(b);
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(hook->ArrowImageIndex(), 2);
  b->Perform(WM_MOUSEMOVE, 0, MakeLParam(5, 5));
  EXPECT_EQ(hook->ArrowImageIndex(), 4);
  EXPECT_FALSE(hook->MouseOnButton());
  b->Perform(WM_MOUSEMOVE, 0, MakeLParam(b->ClientWidth() - 5, 5));
  EXPECT_TRUE(hook->MouseOnButton());
  b->SetFocus();
  EXPECT_EQ(hook->ArrowImageIndex(), 5);
  b->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(b));
  EXPECT_EQ(hook->ArrowImageIndex(), 3);
  EXPECT_FALSE(hook->MouseOnButton());
  const TRect client = b->GetClientRect();
  EXPECT_EQ(hook->ButtonRect(), Rect(client.Right - 2 - 15, 2, client.Right - 2, client.Bottom - 2));
  b->SetBiDiMode(bdRightToLeft);
  EXPECT_EQ(hook->ButtonRect(), Rect(2, 2, 2 + 18, client.Bottom - 2));
}

TEST_F(ComboBoxStyleHookTest, AListOnlyBoxDrawsItsItemWithoutSelectionColours) {
  TPmComboBox* b = NewBox(csDropDownList);
  std::vector<std::pair<Integer, TOwnerDrawStates>> drawn;
  struct TRecorder {
    std::vector<std::pair<Integer, TOwnerDrawStates>>* out;
    void Draw(TWinControl*, Integer index, const TRect&, TOwnerDrawStates state) { out->push_back({index, state}); }
  } recorder{&drawn};
  b->OnDrawItem = {&recorder, &TRecorder::Draw};
  b->SetItemIndex(1);
  b->SetFocus();
  b->Invalidate();
  driver->PumpUntilIdle();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back().first, 1);
  EXPECT_EQ(drawn.back().second & odSelected, 0u);
}
}  // namespace
