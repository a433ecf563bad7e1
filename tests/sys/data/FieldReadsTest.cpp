// The fields' direct reads of values the layer finds in place: the same answers as the
// copying reads, and only where those would give them.
#include <cstring>

#include "common/TestSupport.h"
#include "sys/system/FloatText.h"
#include "sys/data/DataSet.h"

namespace {
// Rows of (I Integer, A AutoInc, F Float, C Currency, S String[10], W WideString[10],
// D DateTime given as its stored milliseconds), each
// value in the record as the form says (a presence byte first, or the value alone). With
// InPlace off the fields read through GetFieldData. An edit keeps its values apart from
// the browsed buffer until it is dropped.
class TFrDataSet : public TDataSet {
  PM_CLASS_INLINE(TFrDataSet, u"TFrDataSet", TDataSet)
 public:
  bool InPlace = true;
  TInPlaceForm Form = ipPresenceByte;
  std::vector<std::vector<Variant>> Rows;

 protected:
  static constexpr Integer kSizes[] = {4, 4, 8, 8, 11, 22, 8};
  Integer Offset(Integer col) const {
    Integer offset = 0;
    for (Integer i = 0; i < col; ++i) offset += kSizes[i] + (Form == ipPresenceByte ? 1 : 0);
    return offset;
  }
  Integer RecSize() const { return Offset(7); }
  TRecBuf AllocRecordBuffer() override { return new Byte[static_cast<size_t>(RecSize()) + 5](); }
  void FreeRecordBuffer(TRecBuf& buffer) override {
    delete[] buffer;
    buffer = nullptr;
  }
  void Fill(TRecBuf buffer, Integer row) {
    std::memset(buffer, 0, static_cast<size_t>(RecSize()));
    const Integer shift = Form == ipPresenceByte ? 1 : 0;
    for (Integer col = 0; col < 7; ++col) {
      const Variant& v = Rows[static_cast<size_t>(row)][static_cast<size_t>(col)];
      Byte* p = buffer + Offset(col);
      if (v.IsNull()) continue;
      if (shift) *p = 1;
      p += shift;
      if (col < 2) {
        const int32_t n = v.AsInteger();
        std::memcpy(p, &n, 4);
      } else if (col < 4 || col == 6) {
        const double d = v.AsDouble();
        std::memcpy(p, &d, 8);
      } else if (col == 4) {
        NativeFormat::PutAnsi(p, 10, v.AsString());
      } else if (col == 5) {
        NativeFormat::PutWide(p, 10, v.AsString());
      }
    }
    std::memcpy(buffer + RecSize(), &row, 4);
    buffer[RecSize() + 4] = bfCurrent;
  }
  TGetResult GetRecord(TRecBuf buffer, TGetMode mode, bool) override {
    const Integer count = static_cast<Integer>(Rows.size());
    if (mode == gmNext) {
      if (fCursor >= count - 1) return grEOF;
      ++fCursor;
    } else if (mode == gmPrior) {
      if (fCursor <= 0) return grBOF;
      --fCursor;
    } else if (fCursor < 0 || fCursor >= count) {
      return grError;
    }
    Fill(buffer, fCursor);
    return grOK;
  }
  void InternalOpen() override {
    InternalInitFieldDefs();
    if (DefaultFields()) CreateFields();
    BindFields(true);
    SetBookmarkSize(4);
    if (InPlace)
      for (TField* f : Fields()->List()) f->SetInPlaceOffset(Offset(f->FieldNo() - 1), Form);
    fCursor = -1;
    fOpen = true;
  }
  void InternalClose() override {
    BindFields(false);
    fOpen = false;
  }
  void InternalInitFieldDefs() override {
    FieldDefs()->Clear();
    FieldDefs()->Add(u"I", ftInteger);
    FieldDefs()->Add(u"A", ftAutoInc);
    FieldDefs()->Add(u"F", ftFloat);
    FieldDefs()->Add(u"C", ftCurrency);
    FieldDefs()->Add(u"S", ftString, 10);
    FieldDefs()->Add(u"W", ftWideString, 10);
    FieldDefs()->Add(u"D", ftDateTime);
  }
  bool IsCursorOpen() override { return fOpen; }
  void InternalFirst() override { fCursor = -1; }
  void InternalLast() override { fCursor = static_cast<Integer>(Rows.size()); }
  void InternalGotoBookmark(void* bookmark) override { std::memcpy(&fCursor, bookmark, 4); }
  void InternalSetToRecord(TRecBuf buffer) override { std::memcpy(&fCursor, buffer + RecSize(), 4); }
  void GetBookmarkData(TRecBuf buffer, void* data) override { std::memcpy(data, buffer + RecSize(), 4); }
  void SetBookmarkData(TRecBuf buffer, void* data) override { std::memcpy(buffer + RecSize(), data, 4); }
  TBookmarkFlag GetBookmarkFlag(TRecBuf buffer) override { return static_cast<TBookmarkFlag>(buffer[RecSize() + 4]); }
  void SetBookmarkFlag(TRecBuf buffer, TBookmarkFlag value) override { buffer[RecSize() + 4] = value; }
  void InternalEdit() override { fEdit.assign(ActiveBuffer(), ActiveBuffer() + RecSize()); }

 public:
  bool GetFieldData(TField* field, void* buffer) override {
    if (IsEmpty()) return false;
    const Byte* rec = State() == dsEdit ? fEdit.data() : ActiveBuffer();
    const Byte* p = rec + Offset(field->FieldNo() - 1);
    if (Form == ipPresenceByte && !*p++) return false;
    if (buffer) std::memcpy(buffer, p, static_cast<size_t>(field->DataSize()));
    return true;
  }
  void SetFieldData(TField* field, const void* buffer) override {
    Byte* p = fEdit.data() + Offset(field->FieldNo() - 1);
    if (Form == ipPresenceByte) *p++ = buffer ? 1 : 0;
    if (buffer) std::memcpy(p, buffer, static_cast<size_t>(field->DataSize()));
    DataEvent(deFieldChange, reinterpret_cast<NativeInt>(field));
  }

 private:
  Integer fCursor = -1;
  bool fOpen = false;
  std::vector<Byte> fEdit;
};

// A stamp of 2025-03-14 12:00, stored as whole milliseconds.
constexpr double kFrStamp = (693594.0 + 45730.5) * 86400000.0;

std::vector<Variant> FrRow(int i, double f, const Char* s, const Char* w, double ms = kFrStamp) {
  return {Variant(i), Variant(i + 1), Variant(f), Variant(f * 2), Variant(String(s)), Variant(String(w)), Variant(ms)};
}

// What AsInteger, AsFloat, AsString and AsDateTime give for every field of every row, and
// nulls.
std::vector<String> FrReads(TFrDataSet* ds) {
  std::vector<String> out;
  for (ds->First(); !ds->Eof(); ds->Next())
    for (TField* f : ds->Fields()->List()) {
      String line = f->FieldName() + u": " + f->AsString() + (f->IsNull() ? u" null" : u"");
      if (f->DataType() != ftString && f->DataType() != ftWideString) line += u" " + FloatToStr(f->AsFloat());
      if (f->DataType() == ftInteger || f->DataType() == ftAutoInc) line += u" " + IntToStr(f->AsInteger());
      if (f->DataType() == ftDateTime) line += u" " + FloatToStr(f->AsDateTime().Value);
      out.push_back(line);
    }
  return out;
}
}  // namespace

TEST(FieldReads, DirectReadsGiveWhatCopiesGive) {
  struct Case {
    const char* Name;
    TInPlaceForm Form;
    std::vector<std::vector<Variant>> Rows;
  };
  const std::vector<Variant> nulls(7, Variant::Null());
  const Case cases[] = {
      {"presence byte", ipPresenceByte,
       {FrRow(7, 2.5, u"Kůň", u"中文"), nulls, FrRow(-2147483647 - 1, -0.0, u"", u"", 86400000.0),
        FrRow(42, 1e300, u"0123456789", u"ABCDEFGHIJ", kFrStamp + 0.5)}},
      // A stamp with a part of a millisecond is left to the field's rounding read; the last
      // millisecond of the last valid day is still read directly.
      {"value alone", ipValue,
       {FrRow(7, 2.5, u"Kůň", u"中文"), FrRow(0, 0, u"", u"", kFrStamp + 0.25),
        FrRow(2, 2, u"c", u"d", 3652059.0 * 86400000.0 + 86399999.0)}},
      {"plain dates only", ipPlainDateTime, {FrRow(7, 2.5, u"Kůň", u"中文")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwned<TFrDataSet> ds{New<TFrDataSet>()};
    ds->Form = c.Form;
    ds->Rows = c.Rows;
    ds->InPlace = false;
    ds->Open();
    const std::vector<String> copied = FrReads(ds.get());
    ds->Close();
    ds->InPlace = true;
    ds->Open();
    EXPECT_EQ(FrReads(ds.get()), copied);
    ds->First();
    EXPECT_EQ(ds->FieldByName(u"I")->AsInteger(), 7);
    EXPECT_EQ(ds->FieldByName(u"C")->AsFloat(), 5.0);
    EXPECT_EQ(ds->FieldByName(u"S")->AsString(), u"Kůň");
    EXPECT_EQ(ds->FieldByName(u"W")->AsString(), u"中文");
    EXPECT_EQ(ds->FieldByName(u"D")->AsDateTime().Value, 45730.5);
  }
}

namespace {
// Field classes of an application: their own reads stand.
class TFrTenfoldField : public TIntegerField {
  PM_CLASS_INLINE(TFrTenfoldField, u"TFrTenfoldField", TIntegerField)
 public:
  using TIntegerField::TIntegerField;

 protected:
  Integer GetAsInteger() const override { return TIntegerField::GetAsInteger() * 10; }
  double GetAsFloat() const override { return TIntegerField::GetAsFloat() / 2; }
};
class TFrUpperField : public TStringField {
  PM_CLASS_INLINE(TFrUpperField, u"TFrUpperField", TStringField)
 public:
  using TStringField::TStringField;

 protected:
  String GetAsString() const override { return UpperCase(TStringField::GetAsString()); }
};
}  // namespace

TEST(FieldReads, ADescendantsReadsStand) {
  TOwned<TFrDataSet> ds{New<TFrDataSet>()};
  ds->Rows = {FrRow(7, 2.5, u"abc", u"x")};
  // Persistent fields of every column, two of them of the application's classes.
  const std::vector<std::pair<const Char*, TField*>> fields = {
      {u"I", New<TFrTenfoldField>(ds.get())}, {u"A", New<TAutoIncField>(ds.get())},
      {u"F", New<TFloatField>(ds.get())},     {u"C", New<TCurrencyField>(ds.get())},
      {u"S", New<TFrUpperField>(ds.get())},   {u"W", New<TWideStringField>(ds.get())}};
  for (const auto& [name, field] : fields) {
    field->SetFieldName(name);
    if (field->DataType() == ftString || field->DataType() == ftWideString) field->SetSize(10);
    field->SetDataSet(ds.get());
  }
  ds->Open();
  EXPECT_EQ(ds->FieldByName(u"I")->AsInteger(), 70);
  EXPECT_EQ(ds->FieldByName(u"I")->AsFloat(), 3.5);
  EXPECT_EQ(ds->FieldByName(u"S")->AsString(), u"ABC");
  EXPECT_EQ(ds->FieldByName(u"A")->AsInteger(), 8);
}

// Outside browsing the data set answers: an edit's values show, then the record's again.
TEST(FieldReads, AnEditShowsItsOwnValues) {
  TOwned<TFrDataSet> ds{New<TFrDataSet>()};
  ds->Rows = {FrRow(7, 2.5, u"abc", u"x")};
  ds->Open();
  TField* i = ds->FieldByName(u"I");
  TField* f = ds->FieldByName(u"F");
  TField* s = ds->FieldByName(u"S");
  ds->Edit();
  i->SetAsInteger(8);
  f->SetAsFloat(0.5);
  s->SetAsString(u"new");
  EXPECT_EQ(i->AsInteger(), 8);
  EXPECT_EQ(f->AsFloat(), 0.5);
  EXPECT_EQ(s->AsString(), u"new");
  i->Clear();
  EXPECT_EQ(i->AsInteger(), 0);
  EXPECT_TRUE(i->IsNull());
  ds->Cancel();
  EXPECT_EQ(i->AsInteger(), 7);
  EXPECT_EQ(f->AsFloat(), 2.5);
  EXPECT_EQ(s->AsString(), u"abc");
}

namespace {
// Counts the browse checks it hears.
class TFrCheckLink : public TDataLink {
 public:
  Integer Checks = 0;

 protected:
  void CheckBrowseMode() override { ++Checks; }
};
}  // namespace

// A data set that keeps the base's event handling tells its links of every move as one
// that overrides it does: browse checks to a link that hears them, none while disabled,
// and windows that follow.
TEST(PlainDataSetLinks, MovesReachTheLinks) {
  TOwned<TFrDataSet> ds{New<TFrDataSet>()};
  for (int i = 1; i <= 10; ++i) ds->Rows.push_back(FrRow(i, i, u"", u""));
  TOwned<TDataSource> source{New<TDataSource>()};
  TOwned<TDataLink> grid{New<TDataLink>()};
  TOwned<TFrCheckLink> check{New<TFrCheckLink>()};
  grid->SetBufferCount(3);
  source->SetDataSet(ds.get());
  grid->SetDataSource(source.get());
  ds->Open();
  TField* id = ds->FieldByName(u"I");
  auto window = [&] {
    std::vector<Integer> ids;
    const Integer saved = grid->ActiveRecord();
    for (Integer i = 0; i < grid->RecordCount(); ++i) {
      grid->SetActiveRecord(i);
      ids.push_back(id->AsInteger());
    }
    grid->SetActiveRecord(saved);
    return ids;
  };
  for (ds->First(); !ds->Eof(); ds->Next()) ASSERT_EQ(window().at(static_cast<size_t>(grid->ActiveRecord())), id->AsInteger());
  EXPECT_EQ(window(), (std::vector<Integer>{8, 9, 10}));
  check->SetDataSource(source.get());
  ds->First();
  ds->MoveBy(4);
  ds->Next();
  EXPECT_EQ(check->Checks, 3);
  EXPECT_EQ(window(), (std::vector<Integer>{4, 5, 6}));
  ds->DisableControls();
  ds->Next();
  ds->EnableControls();
  EXPECT_EQ(check->Checks, 3);
  EXPECT_EQ(window(), (std::vector<Integer>{5, 6, 7}));
}
