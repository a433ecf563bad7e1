// The suggestion list of the roll edits over a fake roll: refills and their guard, the
// selection kept, the height rule, headers, bold filter words on the recorder, keys and clicks.
#include "EditorsFixture.h"
#include "editors/uPmRollComboEditPopup.h"
#include "frames/SiteStubs.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/gfx/Pictures.h"

namespace {

// The font style bits of a recorded text call ("/style<n>" at its end, none for regular).
Integer RcpStyle(const String& ALine) {
  const auto at = ALine.rfind(u"/style");
  return at == String::npos ? 0 : StrToIntDef(ALine.substr(at + 6), 0);
}

class TRcpItem : public TPmWhispererItem {
 public:
  TRcpItem(const String& AID, const String& ACaption, const String& ASecond, const String& AHeader, bool AError = false)
      : TPmWhispererItem(AID, AHeader), fCaption(ACaption), fSecond(ASecond) {
    fIsError = AError;
  }
  String GetCaption() override { return fCaption; }
  String GetSecondaryRow() override { return fSecond; }
  bool GetHasSecondaryRow() override { return !fSecond.empty(); }
  String GetClassIdentification() override { return u"TRcpItem"; }

 private:
  String fCaption, fSecond;
};

struct TRcpEntry {
  String ID, Caption, Second, Header;
};

class TRcpRoll : public TImplements<TInterfacedObject, TSiteStub<IPmRoll>> {
 public:
  std::vector<TRcpEntry> Entries;
  bool OnlyAutoComplete = false;
  String Searched;  // what the roll reports to have searched, when not empty
  std::function<void()> DuringRefill;
  Integer Calls = 0;
  IPtr<IPmWhispererItems> GetWhispererItems(const String&, bool, const IPtr<IPmBusinessObject>&) override {
    ++Calls;
    if (DuringRefill) DuringRefill();
    IPtr<IPmWhispererItems> items(New<TPmWhispererItems>());
    for (const TRcpEntry& e : Entries)
      items->Add(IPtr<IPmWhispererItem>(New<TRcpItem>(e.ID, e.Caption, e.Second, e.Header)));
    if (!Searched.empty()) {
      IPtr<IPmWhispererActuallySearched> s;
      if (Supports(items, s)) {
        s->SetActuallySearched(Searched);
        s->SetUseActuallySearched(true);
      }
    }
    items->First();
    return items;
  }
  bool HasOnlyAutoCompleteDataSource() override { return OnlyAutoComplete; }
  Integer GetWhispererMinWidth() override { return 220; }
};

class RollComboEditPopupTest : public EditorsFixture {
 public:
  void SetUp() override {
    EditorsFixture::SetUp();
    edit = New<TEdit>(form);
    edit->SetParent(form);
    edit->SetBounds(10, 10, 120, 21);
    popup = New<TPmRollComboEditPopup>(edit);
    roll = IPtr<IPmRoll>(fake = New<TRcpRoll>());
    popup->SetOnGetRollEvent({this, &RollComboEditPopupTest::GetRoll});
    popup->SetOnSetTextToEditEvent({this, &RollComboEditPopupTest::SetText});
  }
  IPtr<IPmRoll> GetRoll() { return roll; }
  void SetText(TObject*, const String& AText) { Written.push_back(AText); }
  void Fill(Integer n, const String& header = String()) {
    fake->Entries.clear();
    for (Integer i = 0; i < n; ++i)
      fake->Entries.push_back({u"000000000" + IntToStr(i + 1), u"Item " + IntToStr(i), String(), header});
  }
  String Selected() {
    IPtr<IPmWhispererItem> item;
    Supports(popup->GetValue(), item);
    return item ? item->GetCaption() : u"?";
  }
  TEdit* edit = nullptr;
  TPmRollComboEditPopup* popup = nullptr;
  TRcpRoll* fake = nullptr;
  IPtr<IPmRoll> roll;
  std::vector<String> Written;
};

TEST_F(RollComboEditPopupTest, RefillKeepsTheSelectionAndSizesBySixItems) {
  // Nothing found: empty list, false, the filter stays.
  EXPECT_FALSE(popup->UpdateWhisperer(u"x", nullptr));
  EXPECT_EQ(popup->ItemCount(), 0);
  EXPECT_EQ(popup->ListBox()->FilterText(), u"");
  // Without a selection the value is the item of the null object ID.
  IPtr<IPmWhispererItem> none;
  ASSERT_TRUE(Supports(popup->GetValue(), none));
  EXPECT_EQ(none->GetID(), u"0000000000");

  Fill(8);
  ASSERT_TRUE(popup->UpdateWhisperer(u"it", nullptr));
  EXPECT_EQ(popup->ItemCount(), 8);
  // The grid's editor reads the count through the interface.
  IPtr<IPmWhispererPopupItems> items;
  ASSERT_TRUE(Supports(static_cast<TObject*>(popup), items));
  EXPECT_EQ(items->WhispererItemCount(), 8);
  EXPECT_EQ(popup->ListBox()->FilterText(), u"it");
  TPmPopupRollListBox* list = popup->ListBox();
  const Integer item = list->NormalTextHeight() + 10;
  // The items with a pixel above and below them inside the popup's one-pixel frame.
  EXPECT_EQ(popup->Height(), list->MeasureItems(6) + 4);
  EXPECT_EQ(popup->Height(), 6 * item + 4);
  EXPECT_EQ(popup->ClientHeight(), 6 * item + 2);
  list->SetItemIndex(3);
  Fill(5);
  ASSERT_TRUE(popup->UpdateWhisperer(u"it", nullptr));
  EXPECT_EQ(list->ItemIndex(), 3);
  EXPECT_EQ(Selected(), u"Item 3");
  // The selection beyond the new count goes to the first item.
  Fill(2);
  ASSERT_TRUE(popup->UpdateWhisperer(u"it", nullptr));
  EXPECT_EQ(list->ItemIndex(), 0);
  EXPECT_EQ(popup->Height(), 2 * item + 4);

  // Headers add a band unless the roll only completes; second rows a small line.
  fake->Entries = {{u"0000000001", u"A", u"second", u"Group"}};
  ASSERT_TRUE(popup->UpdateWhisperer(u"a", nullptr));
  EXPECT_EQ(popup->Height(), item + list->SmallTextHeight() + list->SmallTextHeight() + 3 + 4);
  fake->OnlyAutoComplete = true;
  ASSERT_TRUE(popup->UpdateWhisperer(u"a", nullptr));
  EXPECT_EQ(popup->Height(), item + list->SmallTextHeight() + 4);

  // The text the roll reports to have searched is the one marked.
  fake->Searched = u"other";
  ASSERT_TRUE(popup->UpdateWhisperer(u"a", nullptr));
  EXPECT_EQ(list->FilterText(), u"other");
}

TEST_F(RollComboEditPopupTest, ARefillDuringARefillIsRefused) {
  Fill(3);
  bool inner = true;
  fake->DuringRefill = [&] {
    fake->DuringRefill = nullptr;
    inner = popup->UpdateWhisperer(u"again", nullptr);
  };
  EXPECT_TRUE(popup->UpdateWhisperer(u"it", nullptr));
  EXPECT_FALSE(inner);
  EXPECT_EQ(fake->Calls, 1);
  EXPECT_EQ(popup->ItemCount(), 3);
  // Loading mark set by the owner, cleared by a refill.
  popup->StartUpdateWhisperer();
  EXPECT_TRUE(popup->ListBox()->IsLoading());
  popup->UpdateWhisperer(u"it", nullptr);
  EXPECT_FALSE(popup->ListBox()->IsLoading());
  // No roll: empty and false.
  roll = nullptr;
  EXPECT_FALSE(popup->UpdateWhisperer(u"it", nullptr));
  EXPECT_EQ(popup->ItemCount(), 0);
}

TEST_F(RollComboEditPopupTest, KeysAndClicks) {
  Fill(5);
  ASSERT_TRUE(popup->UpdateWhisperer(u"it", nullptr));
  popup->Show(TPoint{20, 40});
  driver->PumpUntilIdle();
  EXPECT_EQ(popup->Width(), 220);
  TPmPopupRollListBox* list = popup->ListBox();
  EXPECT_EQ(list->ItemIndex(), 0);
  const struct {
    Word key;
    TShiftState shift;
    Integer index;  // after the key
    bool consumed;
  } cases[] = {
      {VK_DOWN, 0, 1, false},   {VK_DOWN, 0, 2, false},  {VK_LEFT, 0, 2, false},  {VK_RIGHT, 0, 2, false},
      {VK_END, ssCtrl, 4, true}, {VK_UP, 0, 3, false},   {VK_HOME, ssCtrl, 0, true}, {VK_HOME, 0, 0, false},
      {VK_END, 0, 0, false},
  };
  for (const auto& c : cases) {
    Word key = c.key;
    popup->PopupKeyDown(key, c.shift);
    EXPECT_EQ(list->ItemIndex(), c.index) << c.key << " " << int(c.shift);
    EXPECT_EQ(key == 0, c.consumed) << c.key;
  }
  // End alone wrote the selected caption into the edit and left the selection.
  EXPECT_EQ(Written, std::vector<String>{u"Item 0"});

  bool accepted = false;
  struct TSink : TObject {
    bool* flag;
    void CloseUp(bool Accept) { *flag = Accept; }
  } sink;
  sink.flag = &accepted;
  popup->OnCloseUp = {&sink, &TSink::CloseUp};
  const TRect second = list->ItemRect(2);
  list->OnMouseDown(list, mbLeft, 0, second.Left + 5, second.Top + 3);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(Selected(), u"Item 2");
  accepted = false;
  list->OnMouseUp(list, mbLeft, 0, 5, list->ClientHeight() + 50);
  EXPECT_FALSE(accepted);
}

// The list fills the popup without a border of its own: items that fit show no scroll bar,
// a seventh item brings it.
TEST_F(RollComboEditPopupTest, AScrollBarOnlyWhenTheItemsDoNotFit) {
  const struct {
    Integer items;
    String header;
    bool bar;
  } cases[] = {{1, String(), false}, {6, String(), false}, {3, u"Skupina", false}, {7, String(), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items);
    Fill(c.items, c.header);
    ASSERT_TRUE(popup->UpdateWhisperer(u"it", nullptr));
    popup->Show(TPoint{20, 40});
    driver->PumpUntilIdle();
    TPmPopupRollListBox* list = popup->ListBox();
    EXPECT_EQ((GetWindowLong(list->Handle(), GWL_STYLE) & WS_VSCROLL) != 0, c.bar);
    EXPECT_EQ(list->ClientWidth(), popup->ClientWidth() - (c.bar ? GetSystemMetrics(SM_CXVSCROLL) : 0));
    popup->Hide();
  }
}

TEST_F(RollComboEditPopupTest, FilterWordsAreBoldWithoutDiacritics) {
  fake->Entries = {{u"0000000001", u"Abcd", u"Žluťoučký kůň", u"Skupina"}};
  ASSERT_TRUE(popup->UpdateWhisperer(u"ab cd KUN", nullptr));
  TPmPopupRollListBox* list = popup->ListBox();
  EXPECT_EQ(TPmPopupRollListBox::FilterWords(u"ab  čd"), (std::vector<String>{u"AB", u"CD"}));
  TOwned<TBitmap> bmp(New<TBitmap>());
  bmp->SetSize(200, 60);
  TCanvasRecorder rec;
  bmp->Canvas()->SetRecorder(&rec);
  list->DrawItemOn(bmp->Canvas(), 0, TRect{0, 0, 200, 60}, 0);
  // Text pieces in order with their boldness.
  std::vector<std::string> pieces;
  for (const String& line : rec.Log) {
    if (line.rfind(u"TextRect", 0) != 0) continue;
    const auto q1 = line.find(u'\''), q2 = line.find(u'\'', q1 + 1);
    const bool bold = (RcpStyle(line) & 1) != 0;
    pieces.push_back(StringToUTF8(line.substr(q1 + 1, q2 - q1 - 1)) + (bold ? "*" : ""));
  }
  EXPECT_EQ(pieces, (std::vector<std::string>{"Skupina", "Ab*", "cd*", "Žluťoučký ", "kůň*"}));

  // While loading the base style is italic and the header carries the mark.
  rec.Clear();
  list->SetIsLoading(true);
  list->DrawItemOn(bmp->Canvas(), 0, TRect{0, 0, 200, 60}, 0);
  bool italic = false;
  for (const String& line : rec.Log)
    if (line.find(u"'Žluťoučký '") != String::npos) italic = (RcpStyle(line) & 2) != 0;
  EXPECT_TRUE(italic);
}

}  // namespace
