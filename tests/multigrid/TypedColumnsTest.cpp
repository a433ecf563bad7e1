// The typed columns: Boolean pick list, numeric time, look-up captions, date texts with the
// century window and the calendar.
#include "MultiGridFixture.h"
#include "businessobjects/support/FakeHost.h"
#include "editors/uNCLPopupCalendar.h"
#include "runtime/iZOZDateTime.h"
#include "sys/system/DateUtils.h"
#include "sys/system/StringList.h"

namespace {

template <class C>
C* TcAdd(MultiGridFixture& f, const String& name, const String& field) {
  auto* c = New<C>(f.form);
  c->SetName(name);
  c->SetFieldName(field);
  f.grid->AddColumn(c);
  return c;
}

TEST_F(MultiGridFixture, TypedBooleanColumnTexts) {
  MakeData(2);
  MakeGrid();
  auto* paid = TcAdd<TPmMultiGridBooleanColumn>(*this, u"Paid", u"Paid");
  EXPECT_EQ(paid->Width(), 50);
  EXPECT_EQ(paid->DropDownRows(), 2u);
  EXPECT_EQ(paid->Kind(), ckLookup);
  EXPECT_EQ(paid->Text(), u"Ano");
  ds->Next();
  EXPECT_EQ(paid->Text(), u"Ne");
  ds->Edit();
  const struct {
    const char16_t* text;
    bool stored;
  } cases[] = {{u"ano", true}, {u"maybe", true}, {u"NE", false}, {u"", false}, {u"Ano", true}};
  for (const auto& c : cases) {
    paid->SetText(c.text);
    EXPECT_EQ(ds->FieldByName(u"Paid")->AsBoolean(), c.stored) << StringToUTF8(c.text);
  }
}

TEST_F(MultiGridFixture, TypedNumericTimeColumnTexts) {
  MakeData(1);
  MakeGrid();
  auto* t = TcAdd<TPmMultiGridNumericTimeColumn>(*this, u"T", u"Amount");
  TField* amount = ds->FieldByName(u"Amount");
  EXPECT_EQ(t->GetEditMask(), u"99\\:99\\:99\\,99;1;0");
  const struct {
    double seconds;
    const char16_t* mask;
    const char16_t* text;
  } shown[] = {
      {3725.5, u"", u"01:02:05,50"},
      {3725.5, u"99\\:99\\:99;1;0", u"01:02:06"},
      {0, u"", u"00:00:00,00"},
      {0.004, u"99\\:99\\:99;1;0", u"00:00:00"},
      // Three-digit hours in the mask pad the hours.
      {3725.5, u"999\\:99\\:99\\,99;1;0", u"001:02:05,50"},
      {-61, u"", u"-00:01:01,00"},
  };
  ds->Edit();
  for (const auto& c : shown) {
    amount->SetAsFloat(c.seconds);
    t->SetEditMask(c.mask);
    EXPECT_EQ(t->Text(), c.text) << c.seconds << " " << StringToUTF8(c.mask);
  }
  t->SetEditMask(String());

  TCallLog log;
  TFakeDialogs dialogs(log);
  t->SetText(u"01:02:03,5");
  EXPECT_DOUBLE_EQ(amount->AsFloat(), 3723.5);
  // Blanks left by the mask count as zeros.
  t->SetText(u" 1: 2: 3,00");
  EXPECT_DOUBLE_EQ(amount->AsFloat(), 3723.0);
  for (const char16_t* bad : {u"01:60:00,00", u"01:00:60,00", u"01:xx:00,00", u"01:-5:00,00", u"abc"}) {
    EXPECT_THROW(t->SetText(bad), EAbort) << StringToUTF8(bad);
    EXPECT_DOUBLE_EQ(amount->AsFloat(), 3723.0) << StringToUTF8(bad);
  }
  ASSERT_EQ(log.Lines.size(), 5u);
  EXPECT_EQ(log.Lines[0], "box.Message Amount | Minuty a sekundy musí být menší než 60: 01:60:00,00");
}

TEST_F(MultiGridFixture, TypedLookupColumnCaptions) {
  MakeData(2);
  MakeGrid();
  auto* l = TcAdd<TPmMultiGridLookupColumn>(*this, u"L", u"Id");
  l->Values()->SetText(u"one=1\r\ntwo=2\r\nzero=0\r\n");
  // The pick list follows the values on the current row.
  ASSERT_TRUE(l->HasPickList());
  EXPECT_EQ(l->PickList()->Text(), u"one\r\ntwo\r\nzero\r\n");
  EXPECT_EQ(l->DropDownRows(), 3u);
  EXPECT_EQ(l->Text(), u"one");
  TField* id = ds->FieldByName(u"Id");
  TCallLog log;
  TFakeDialogs dialogs(log);
  ds->Edit();
  l->SetText(u"TWO");
  EXPECT_EQ(id->AsInteger(), 2);
  EXPECT_EQ(l->Text(), u"two");
  // A text that is no caption is refused and the value stays.
  EXPECT_THROW(l->SetText(u"three"), EAbort);
  EXPECT_EQ(id->AsInteger(), 2);
  l->SetTextFromField(true);
  EXPECT_EQ(l->Text(), u"2");
  l->SetTextFromField(false);
  // An empty integer on an existing row shows the caption of "0".
  l->SetText(u"");
  EXPECT_TRUE(id->IsNull());
  EXPECT_EQ(l->Text(), u"zero");

  // Values filled per row only for the text, then put back.
  struct THandler : TObject {
    void Fill(TPmMultiGridLookupColumn* c) { c->Values()->SetText(u"other=0\r\n"); }
  } handler;
  l->OnGetValues = {&handler, &THandler::Fill};
  l->SetRefreshValuesInGetText(true);
  EXPECT_EQ(l->Text(), u"other");
  EXPECT_EQ(l->Values()->Text(), u"one=1\r\ntwo=2\r\nzero=0\r\n");
}

TEST_F(MultiGridFixture, TypedDateColumnTextsAndCenturyWindow) {
  MakeData(1);
  MakeGrid();
  auto* d = TcAdd<TPmMultiGridDateColumn>(*this, u"D", u"Born");
  EXPECT_EQ(d->Kind(), ckUser);
  EXPECT_EQ(d->ButtonStyle(), cbsEllipsis);
  TField* born = ds->FieldByName(u"Born");
  EXPECT_EQ(d->Text(), u"02.01.2000");
  ds->Edit();
  born->Clear();
  EXPECT_EQ(d->Text(), String(EmptyDateText));
  d->SetText(EmptyDateText);
  EXPECT_EQ(d->Text(), String(EmptyDateText));

  Word year = 0, m = 0, day = 0;
  DecodeDate(Date(), year, m, day);
  const Integer window = d->FormatSettings().TwoDigitYearCenturyWindow;
  // The year the century window gives for a two-digit one, as the format settings define it.
  auto windowed = [&](Integer yy) {
    const Integer century = year - window;
    Integer y = yy + century / 100 * 100;
    if (window > 0 && y < century) y += 100;
    return y;
  };
  const struct {
    const char16_t* text;
    Integer yy;
  } cases[] = {{u"5.12.24", 24}, {u"05.12.80", 80}, {u"5.12.1", 1}};
  for (const auto& c : cases) {
    d->SetText(c.text);
    EXPECT_EQ(born->AsDateTime().Value, EncodeDate(static_cast<Word>(windowed(c.yy)), 12, 5).Value)
        << StringToUTF8(c.text);
  }
  d->SetText(u"05.12.2024");
  EXPECT_EQ(born->AsDateTime().Value, EncodeDate(2024, 12, 5).Value);
  EXPECT_EQ(d->Text(), u"05.12.2024");
}

TEST_F(MultiGridFixture, TypedDateColumnCalendar) {
  MakeData(1);
  MakeGrid();
  auto* d = TcAdd<TPmMultiGridDateColumn>(*this, u"D", u"Born");
  TField* born = ds->FieldByName(u"Born");
  ds->Edit();
  born->Clear();
  // Opening on an empty cell writes nothing.
  d->UserAction();
  ASSERT_TRUE(d->HasPopupWindow());
  EXPECT_TRUE(d->PopupVisible());
  EXPECT_TRUE(born->IsNull());
  IPtr<IPmPopupValue<TDateTime>> picked(New<TPmPopupValue<TDateTime>>(EncodeDate(2024, 3, 15)));
  d->PopupWindow()->SetValue(picked.get());
  // Cancelling takes nothing.
  d->EditorExit();
  EXPECT_FALSE(d->PopupVisible());
  EXPECT_TRUE(born->IsNull());

  // With the time shown, a picked day keeps the time of day; without, it is dropped.
  for (bool showTime : {true, false}) {
    born->SetAsDateTime(EncodeDateTime(2020, 1, 1, 7, 30, 0, 0));
    d->SetShowTime(showTime);
    d->DropDown();
    d->PopupWindow()->SetValue(picked.get());
    d->UserAction();
    EXPECT_FALSE(d->PopupVisible());
    EXPECT_DOUBLE_EQ(born->AsDateTime().Value,
                     showTime ? EncodeDateTime(2024, 3, 15, 7, 30, 0, 0).Value : EncodeDate(2024, 3, 15).Value);
  }
  // Outside editing nothing is stored.
  ds->Post();
  d->ApplyDate(EncodeDate(2001, 1, 1));
  EXPECT_DOUBLE_EQ(born->AsDateTime().Value, EncodeDate(2024, 3, 15).Value);

  // The grid owns the calendar; freeing it first leaves the column without one.
  d->DropDown();
  TMessage cancel;
  cancel.Msg = CM_CANCELMODE;
  cancel.LParam = reinterpret_cast<NativeInt>(d->PopupWindow());
  d->Dispatch(&cancel);
  EXPECT_TRUE(d->PopupVisible());
  cancel.LParam = 0;
  d->Dispatch(&cancel);
  EXPECT_FALSE(d->PopupVisible());
  FreeObj(d->PopupWindow());
  EXPECT_FALSE(d->HasPopupWindow());
}

}  // namespace
