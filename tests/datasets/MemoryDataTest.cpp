// The in-memory data set: its row layout, identifiers, editing, blobs and variants, display
// formats, sorting, locating, and loading from and saving to other data sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "common/TestDataSet.h"
#include "common/TestSupport.h"
#include "controls/uPmDialogService.h"
#include "datasets/ZmMemDS.h"
#include "runtime/iZOZSystem.h"
#include "sys/data/DataSource.h"
#include "sys/system/LocaleText.h"
#include "sys/vcl/ctl/Dialogs.h"

namespace memdata {

template <class T>
struct MemOwned {
  T* ds = New<T>();
  ~MemOwned() { FreeObj(ds); }
  T* operator->() const { return ds; }
  operator T*() const { return ds; }
};
using Mem = MemOwned<TZmMemoryData>;

// Name, Integer Id, Float Amount; opened.
void OpenPeople(TZmMemoryData* ds) {
  ds->FieldDefs()->Add(u"Name", ftString, 20);
  ds->FieldDefs()->Add(u"Id", ftInteger);
  ds->FieldDefs()->Add(u"Amount", ftFloat);
  ds->Open();
}

void AddPerson(TZmMemoryData* ds, const Variant& name, const Variant& id) {
  ds->Append();
  ds->FieldByName(u"Name")->SetValue(name);
  ds->FieldByName(u"Id")->SetValue(id);
  ds->Post();
}

std::vector<Integer> Ids(TZmMemoryData* ds) {
  std::vector<Integer> ids;
  ds->First();
  for (; !ds->Eof(); ds->Next()) ids.push_back(ds->FieldByName(u"Id")->AsInteger());
  return ids;
}

TBookmark IdMark(Integer id) {
  TBookmark b(4);
  std::memcpy(b.data(), &id, 4);
  return b;
}

// Records what the data code shows, with every argument that matters, and answers from a list.
class TRecordingDialogs : public TPmDialogService {
 public:
  TRecordingDialogs() : fPrevious(SetDialogService(this)) {}
  ~TRecordingDialogs() override { SetDialogService(fPrevious); }
  Integer ShowMessageBox(const String& ACaption, const String& AText, ZOZMessageBox::TMsgDlgType AType,
                         ZOZMessageBox::TMsgDlgButtons AButtons, Integer ADefault, ZOZMessageBox::TMsgDlgParams,
                         TCustomForm* AParentForm, bool AWithBeep, Integer) override {
    Log.push_back(Format(u"box %s|%s|type %d|buttons %d|default %d|parent %d|beep %d",
                         {ACaption, AText, Integer(AType), Integer(AButtons), ADefault, Integer(AParentForm != nullptr),
                          Integer(AWithBeep)}));
    Integer answer = Answers.empty() ? IDYES : Answers.front();
    if (!Answers.empty()) Answers.erase(Answers.begin());
    return answer;
  }
  void ShowMessageDialog(const String& ACaption, const String& AText, ZOZMessageBox::TMsgDlgType, TCustomForm*, bool,
                         Integer) override {
    Log.push_back(u"message " + ACaption + u"|" + AText);
  }
  void StartWaitWin(const String& ACaption, const String& AText, Integer, Integer ATimeOut) override {
    Log.push_back(Format(u"wait start %s|%s|%d", {ACaption, AText, ATimeOut}));
  }
  void StopWaitWin(Integer ATimeOut) override { Log.push_back(Format(u"wait stop %d", {ATimeOut})); }
  void SetWaitWinText(const String& AText) override { Log.push_back(u"wait text " + AText); }

  std::vector<String> Log;
  std::vector<Integer> Answers;

 private:
  TPmDialogService* fPrevious;
};

// Each reading of the clock is `step` ms after the previous one.
struct SteppingClock {
  UInt64 now = 0;
  os::TTickSource previous;
  explicit SteppingClock(UInt64 step) {
    previous = CFxPerformance::SetTickSource([this, step] { return now += step; });
  }
  ~SteppingClock() { CFxPerformance::SetTickSource(previous); }
};

// A source that keeps its rows while closed: Id and Name.
void FillSource(TTestDataSet* src, Integer rows) {
  src->AddColumn(u"Id", ftInteger);
  src->AddColumn(u"Name", ftString, 10);
  for (Integer i = 1; i <= rows; ++i) src->AddRow({Variant(i), Variant(u"N" + IntToStr(i))});
}

// Persistent fields from the definitions, so that others can sit beside them.
void MakeFields(TDataSet* ds) {
  for (Integer i = 0; i < ds->FieldDefs()->Count(); ++i) {
    TField* f = ds->FieldDefs()->Items(i)->CreateField(ds);
    if (f->DataSet() != ds) f->SetDataSet(ds);
  }
}

}  // namespace memdata
using namespace memdata;

TEST(MemoryDataLayout, SlotsBookmarkAndBlobAreasFollowTheDefinitions) {
  Mem ds;
  ds->FieldDefs()->Add(u"S", ftString, 10);
  ds->FieldDefs()->Add(u"I", ftInteger);
  ds->FieldDefs()->Add(u"W", ftWideString, 5);
  ds->FieldDefs()->Add(u"F", ftFloat);
  ds->Open();
  EXPECT_EQ((std::vector<Integer>{ds->FieldDefOffset(0), ds->FieldDefOffset(1), ds->FieldDefOffset(2),
                                  ds->FieldDefOffset(3)}),
            (std::vector<Integer>{0, 12, 17, 30}));
  EXPECT_EQ(ds->RecordSize(), 39);
  ds->Close();
  ds->FieldDefs()->Add(u"M", ftMemo);
  ds->Open();
  EXPECT_EQ(ds->RecordSize(), 39);
  EXPECT_EQ(ds->BookmarkOffset(), 39);
  EXPECT_EQ(ds->BlobOffset(), 44);
  EXPECT_EQ(ds->RecBufSize(), 52);
  EXPECT_EQ(ds->BookmarkSize(), 4);
}

TEST(MemoryDataLayout, RowsUpTo65535BytesOpenLargerOnesRaiseBothFigures) {
  Mem ds;
  ds->FieldDefs()->Add(u"S", ftString, 65533);  // presence byte + 65534
  ds->Open();
  EXPECT_EQ(ds->RecordSize(), 65535);
  ds->Append();
  ds->FieldByName(u"S")->SetAsString(String(65533, u'x'));
  ds->Post();
  EXPECT_EQ(ds->FieldByName(u"S")->AsString().size(), 65533u);
  ds->Close();
  ds->FieldDefs()->Items(0)->SetSize(65534);
  try {
    ds->Open();
    FAIL() << "opened";
  } catch (const EZmMemDSRecordSizeOverflow& e) {
    EXPECT_EQ(e.Message(),
              u"Byla překročena velikost paměti pro řádek datasetu (max. možná velikost 65535, aktuální velikost "
              u"65536).");
  }
  EXPECT_FALSE(ds->Active());
}

TEST(MemoryDataRows, IdentifiersBookmarksAndAutoIncrements) {
  Mem ds;
  ds->FieldDefs()->Add(u"A", ftAutoInc);
  ds->FieldDefs()->Add(u"B", ftAutoInc);
  ds->FieldDefs()->Add(u"Name", ftString, 5);
  ds->Open();
  ds->Append();
  ds->Post();
  TBookmark first = ds->GetBookmark();
  EXPECT_EQ(first, IdMark(-2147483647));
  EXPECT_EQ(ds->FieldByName(u"A")->AsInteger(), 1);
  EXPECT_EQ(ds->FieldByName(u"B")->AsInteger(), 1);
  ds->Append();
  ds->Post();
  TBookmark second = ds->GetBookmark();
  EXPECT_EQ(ds->FieldByName(u"A")->AsInteger(), 2);
  EXPECT_EQ(ds->FieldByName(u"B")->AsInteger(), 2);

  EXPECT_EQ(ds->CompareBookmarks({}, first), -1);
  EXPECT_EQ(ds->CompareBookmarks(first, {}), 1);
  EXPECT_EQ(ds->CompareBookmarks({}, {}), 0);
  EXPECT_EQ(ds->CompareBookmarks(first, second), -1);
  EXPECT_EQ(ds->CompareBookmarks(second, second), 0);

  ds->Delete();
  EXPECT_FALSE(ds->BookmarkValid(second));
  EXPECT_TRUE(ds->BookmarkValid(first));
  ds->Delete();
  EXPECT_TRUE(ds->IsEmpty());
  ds->Append();
  ds->Post();
  EXPECT_EQ(ds->GetBookmark(), IdMark(-2147483647));
  EXPECT_EQ(ds->FieldByName(u"A")->AsInteger(), 3);

  ds->Close();
  ds->Open();
  ds->Append();
  ds->Post();
  EXPECT_EQ(ds->FieldByName(u"A")->AsInteger(), 1);
  EXPECT_EQ(ds->RecordCount(), 1);
}

TEST(MemoryDataEditing, InsertInTheMiddleEditDeleteAndRecNo) {
  Mem ds;
  OpenPeople(ds);
  for (Integer i : {1, 2, 4}) AddPerson(ds, Variant(u"P" + IntToStr(i)), Variant(i));
  ds->First();
  ds->Next();
  ds->Next();
  EXPECT_EQ(ds->RecNo(), 3);
  ds->Insert();
  ds->FieldByName(u"Id")->SetAsInteger(3);
  ds->Post();
  EXPECT_EQ(ds->RecNo(), 3);
  EXPECT_EQ(Ids(ds), (std::vector<Integer>{1, 2, 3, 4}));

  ds->SetRecNo(2);
  ds->Edit();
  ds->FieldByName(u"Amount")->SetAsFloat(2.5);
  EXPECT_TRUE(ds->FieldByName(u"Name")->AsString() == u"P2");
  ds->Post();
  ds->Delete();
  EXPECT_EQ(ds->FieldByName(u"Id")->AsInteger(), 3);
  EXPECT_EQ(Ids(ds), (std::vector<Integer>{1, 3, 4}));
  ds->Last();
  ds->Delete();
  EXPECT_EQ(ds->FieldByName(u"Id")->AsInteger(), 3);
  EXPECT_TRUE(ds->FieldByName(u"Amount")->IsNull());

  // Writes outside editing are refused, a null write clears the presence byte.
  EXPECT_THROW(ds->FieldByName(u"Id")->SetAsInteger(9), EDatabaseError);
  ds->Edit();
  ds->FieldByName(u"Name")->Clear();
  ds->Post();
  EXPECT_TRUE(ds->FieldByName(u"Name")->IsNull());
  ds->FieldByName(u"Id")->SetReadOnly(true);
  ds->Edit();
  EXPECT_THROW(ds->FieldByName(u"Id")->SetAsInteger(9), EDatabaseError);
  ds->Cancel();
}

TEST(MemoryDataEditing, FilterHidesRowsAndEmptyTableDropsThem) {
  Mem ds;
  OpenPeople(ds);
  for (Integer i = 1; i <= 6; ++i) AddPerson(ds, Variant(u"P"), Variant(i));
  struct Even {
    void Accept(TDataSet* d, bool& accept) { accept = d->FieldByName(u"Id")->AsInteger() % 2 == 0; }
  } even;
  ds->SetOnFilterRecord(TFilterRecordEvent(&even, &Even::Accept));
  ds->SetFiltered(true);
  EXPECT_FALSE(ds->IsSequenced());
  EXPECT_EQ(Ids(ds), (std::vector<Integer>{2, 4, 6}));
  EXPECT_EQ(ds->RecordCount(), 6);
  ds->First();
  ds->Delete();
  EXPECT_EQ(Ids(ds), (std::vector<Integer>{4, 6}));
  EXPECT_FALSE(ds->Locate(u"Id", Variant(3)));
  EXPECT_TRUE(ds->Locate(u"Id", Variant(6)));
  ds->SetFiltered(false);
  EXPECT_EQ(Ids(ds), (std::vector<Integer>{1, 3, 4, 5, 6}));
  ds->EmptyTable();
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_EQ(ds->RecordCount(), 0);
  AddPerson(ds, Variant(u"Q"), Variant(7));
  EXPECT_EQ(ds->GetBookmark(), IdMark(-2147483647));
}

TEST(MemoryDataBlobs, StreamsWorkOnTheBufferAndReachTheRowAtPost) {
  Mem ds;
  ds->FieldDefs()->Add(u"Id", ftInteger);
  ds->FieldDefs()->Add(u"Data", ftBlob);
  ds->FieldDefs()->Add(u"Note", ftMemo);
  ds->Open();
  auto* data = static_cast<TBlobField*>(ds->FieldByName(u"Data"));
  ds->Append();
  ds->FieldByName(u"Id")->SetAsInteger(1);
  data->SetAsBytes({1, 2, 3, 4});
  ds->FieldByName(u"Note")->SetAsString(u"memo");
  ds->Post();
  EXPECT_EQ(data->AsBytes(), (TBytes{1, 2, 3, 4}));
  EXPECT_EQ(ds->FieldByName(u"Note")->Value().AsString(), u"memo");
  EXPECT_FALSE(data->IsNull());

  // Read-write: overwrite in the middle, write past the end, read back.
  ds->Edit();
  {
    TOwned<TStream> s(ds->CreateBlobStream(data, bmReadWrite));
    s->Seek(2, soBeginning);
    const Byte more[] = {9, 9, 9};
    EXPECT_EQ(s->Write(more, 3), 3);
    EXPECT_EQ(s->GetSize(), 5);
    Byte back[8] = {};
    s->Seek(-2, soEnd);
    EXPECT_EQ(s->Read(back, 8), 2);
    EXPECT_EQ(back[0], 9);
    s->Seek(-10, soBeginning);
    EXPECT_EQ(s->Read(back, 8), 0);
    EXPECT_EQ(s->Write(more, 1), 0);
  }
  // The stored row keeps its value until the post: a cancel brings it back.
  ds->Cancel();
  EXPECT_EQ(data->AsBytes(), (TBytes{1, 2, 3, 4}));

  ds->Edit();
  {
    TOwned<TStream> s(ds->CreateBlobStream(data, bmReadWrite));
    s->Seek(3, soBeginning);
    static_cast<TMemBlobStream*>(s.get())->Truncate();
    EXPECT_EQ(s->GetSize(), 0);
  }
  EXPECT_TRUE(data->IsNull());
  ds->Post();
  EXPECT_TRUE(data->IsNull());
  EXPECT_EQ(data->AsBytes(), TBytes{});

  // A read stream in browse state reads; writing streams need edit or insert.
  EXPECT_THROW(TOwned<TStream>(ds->CreateBlobStream(data, bmWrite)), EDatabaseError);
  data->SetReadOnly(true);
  ds->Edit();
  EXPECT_THROW(TOwned<TStream>(ds->CreateBlobStream(data, bmWrite)), EDatabaseError);
  ds->Cancel();
}

TEST(MemoryDataVariants, TextAndArraysSurvivePostSortAndCopy) {
  Mem ds, copy;
  ds->FieldDefs()->Add(u"Id", ftInteger);
  ds->FieldDefs()->Add(u"V", ftVariant);
  ds->Open();
  const Variant array = Variant::ArrayOf({Variant(u"a"), Variant(2), Variant(u"long text beyond small storage")});
  ds->Append();
  ds->FieldByName(u"Id")->SetAsInteger(2);
  ds->FieldByName(u"V")->SetValue(Variant(u"text value that is long enough to live on the heap"));
  ds->Post();
  ds->Append();
  ds->FieldByName(u"Id")->SetAsInteger(1);
  ds->FieldByName(u"V")->SetValue(array);
  ds->Post();
  ds->Append();
  ds->FieldByName(u"Id")->SetAsInteger(3);
  ds->Post();
  ds->Edit();
  ds->FieldByName(u"V")->SetValue(Variant(u"replaced before the post, then cleared"));
  ds->FieldByName(u"V")->SetValue(Variant::Null());
  ds->Post();
  EXPECT_TRUE(ds->FieldByName(u"V")->IsNull());

  ds->SortOnFields(u"Id", false, false);
  ds->First();
  EXPECT_EQ(ds->FieldByName(u"V")->Value().GetElement({2}).AsString(), u"long text beyond small storage");
  ds->Next();
  EXPECT_EQ(ds->FieldByName(u"V")->AsString(), u"text value that is long enough to live on the heap");

  EXPECT_EQ(copy->LoadFromDataSet(ds, 0, TZmMemoryData::lmCopy, false, false), 3);
  ds->Close();
  copy->First();
  EXPECT_EQ(copy->FieldByName(u"V")->Value().GetElement({0}).AsString(), u"a");
  copy->Next();
  EXPECT_EQ(copy->FieldByName(u"V")->AsString(), u"text value that is long enough to live on the heap");
  copy->Next();
  EXPECT_TRUE(copy->FieldByName(u"V")->IsNull());
}

TEST(MemoryDataFormats, DecimalsEventMakesTheDisplayFormat) {
  struct Case {
    Integer width;
    Byte decimals, mandatory;
    const Char* format;
  } cases[] = {
      {10, 2, 2, u"#######0,.00#########"},
      {10, 2, 0, u"#######0,.#########"},
      {10, 0, 0, u"#########0,"},
      {3, 5, 1, u"0,.0#########"},
      {10, 12, 1, u"0,.0###########"},
  };
  for (const Case& c : cases) {
    Mem ds;
    ds->FieldDefs()->Add(u"F", ftFloat);
    ds->FieldDefs()->Add(u"C", ftCurrency);
    ds->FieldDefs()->Add(u"I", ftInteger);
    MakeFields(ds);
    struct Decimals {
      const Case* c;
      bool Get(TObject*, TField* f, Byte& decimals, Byte& mandatory) {
        if (f->FieldName() == u"C") return false;
        EXPECT_EQ(mandatory, 0);
        decimals = c->decimals;
        mandatory = c->mandatory;
        return true;
      }
    } handler{&c};
    for (TField* f : ds->Fields()->List()) f->SetDisplayWidth(c.width);
    ds->OnGetFieldFormatDecimalPlaces = TZmGetFieldFormatDecimalPlacesEvent(&handler, &Decimals::Get);
    ds->InitFieldDefs();
    EXPECT_EQ(static_cast<TFloatField*>(ds->FieldByName(u"F"))->DisplayFormat(), c.format);
    EXPECT_EQ(static_cast<TFloatField*>(ds->FieldByName(u"C"))->DisplayFormat(), u"");
  }
}

TEST(MemoryDataSort, FieldsThenCreationOrder) {
  Mem ds;
  OpenPeople(ds);
  // Id order of creation: 1..6.
  const Variant names[] = {Variant(u"čáp"), Variant(u"Cihla"), Variant::Null(), Variant(u"hora"),
                           Variant(u"chata"), Variant(u"cihla")};
  for (Integer i = 0; i < 6; ++i) AddPerson(ds, names[i], Variant(i + 1));
  struct Case {
    const Char* fields;
    bool caseInsensitive, descending;
    std::vector<Integer> ids;
  } cases[] = {
      // Czech order: c, č, h, ch; a null sorts first.
      {u"Name", false, false, {3, 6, 2, 1, 4, 5}},
      {u"Name", true, false, {3, 2, 6, 1, 4, 5}},
      {u"Name", true, true, {5, 4, 1, 6, 2, 3}},
      {u"", false, false, {1, 2, 3, 4, 5, 6}},
      {u"", false, true, {6, 5, 4, 3, 2, 1}},
      {u"Amount", false, false, {1, 2, 3, 4, 5, 6}},
      {u"Amount;Name", true, false, {3, 2, 6, 1, 4, 5}},
  };
  for (const Case& c : cases) {
    ds->SortOnFields(c.fields, c.caseInsensitive, c.descending);
    EXPECT_EQ(Ids(ds), c.ids) << StringToUTF8(c.fields) << c.caseInsensitive << c.descending;
  }
  // The cursor stays on its row.
  ds->Locate(u"Id", Variant(4));
  ds->SortOnFields(u"Id", false, true);
  EXPECT_EQ(ds->FieldByName(u"Id")->AsInteger(), 4);
  EXPECT_EQ(ds->RecNo(), 3);
  EXPECT_TRUE(ds->GetIsIndexField(ds->FieldByName(u"Id")));
}

TEST(MemoryDataSort, NumbersDatesAndWrongFields) {
  Mem ds;
  ds->FieldDefs()->Add(u"Id", ftInteger);
  ds->FieldDefs()->Add(u"Big", ftLargeint);
  ds->FieldDefs()->Add(u"When", ftDateTime);
  ds->FieldDefs()->Add(u"Flag", ftBoolean);
  ds->FieldDefs()->Add(u"Blob", ftBlob);
  MakeFields(ds);
  ds->Open();
  const Int64 bigs[] = {5000000000LL, -7, 12};
  const double days[] = {45000.5, 45000.25, 30000};
  const bool flags[] = {true, false, true};
  for (Integer i = 0; i < 3; ++i) {
    ds->Append();
    ds->FieldByName(u"Id")->SetAsInteger(i + 1);
    ds->FieldByName(u"Big")->SetAsLargeInt(bigs[i]);
    ds->FieldByName(u"When")->SetAsDateTime(TDateTime(days[i]));
    ds->FieldByName(u"Flag")->SetAsBoolean(flags[i]);
    ds->Post();
  }
  ds->SortOnFields(u"Big", false, false);
  EXPECT_EQ(Ids(ds), (std::vector<Integer>{2, 3, 1}));
  ds->SortOnFields(u"When", false, false);
  EXPECT_EQ(Ids(ds), (std::vector<Integer>{3, 2, 1}));
  ds->SortOnFields(u"Flag;Id", false, true);
  EXPECT_EQ(Ids(ds), (std::vector<Integer>{3, 1, 2}));

  auto* calc = New<TIntegerField>(ds.ds);
  calc->SetFieldName(u"Calc");
  calc->SetFieldKind(fkCalculated);
  ds->Close();
  calc->SetDataSet(ds);
  ds->Open();
  for (const Char* wrong : {u"Blob", u"Calc"}) {
    try {
      ds->SortOnFields(wrong, false, false);
      FAIL() << "sorted";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), Format(u"Field '%s' is not sortable due to its FieldKind and DataType", {String(wrong)}));
    }
  }
  EXPECT_THROW(ds->SortOnFields(u"Missing", false, false), EDatabaseError);
  EXPECT_THROW(ds->IsSortableField(u"Missing"), EDatabaseError);
}

// Every order the sort gives is the one of the field comparison with the row ID last: null
// first, the extremes of each type, -0 beside 0, and texts alike far beyond their start.
TEST(MemoryDataSort, ExtremesNullsAndLongSharedStartsKeepTheFieldOrder) {
  Mem ds;
  ds->FieldDefs()->Add(u"Small", ftSmallint);
  ds->FieldDefs()->Add(u"Int", ftInteger);
  ds->FieldDefs()->Add(u"Big", ftLargeint);
  ds->FieldDefs()->Add(u"Amount", ftFloat);
  ds->FieldDefs()->Add(u"Name", ftWideString, 60);
  ds->FieldDefs()->Add(u"Id", ftInteger);
  ds->Open();
  const std::vector<Variant> smalls = {Variant::Null(), Variant(-32768), Variant(-1), Variant(0), Variant(32767)};
  const std::vector<Variant> ints = {Variant::Null(), Variant(INT32_MIN), Variant(-1), Variant(0), Variant(INT32_MAX)};
  const std::vector<Variant> bigs = {Variant::Null(), Variant(Int64(INT64_MIN)), Variant(Int64(-1)), Variant(Int64(0)),
                                     Variant(Int64(INT64_MAX))};
  const std::vector<Variant> amounts = {Variant::Null(), Variant(-0.0), Variant(0.0), Variant(-1e300), Variant(2.25)};
  const String start = u"Položka číslo 1234567890 1234567890 ";
  const std::vector<Variant> names = {Variant::Null(), Variant(u""),          Variant(start + u"chata"),
                                      Variant(start + u"Cihla"), Variant(start + u"čáp"), Variant(start + u"cihla"),
                                      Variant(start)};
  // Enough rows that equal values fill parts too large for the short sort.
  const Integer rows = 400;
  std::vector<std::vector<Variant>> values(rows);
  uint32_t seed = 12345;
  auto pick = [&seed](const std::vector<Variant>& from) {
    seed = seed * 1103515245u + 12345u;
    return from[(seed >> 16) % from.size()];
  };
  for (Integer i = 0; i < rows; ++i) {
    values[i] = {pick(smalls), pick(ints), pick(bigs), pick(amounts), pick(names)};
    ds->Append();
    for (Integer f = 0; f < 5; ++f) ds->Fields()->Fields(f)->SetValue(values[i][f]);
    ds->FieldByName(u"Id")->SetAsInteger(i);
    ds->Post();
  }
  auto compare = [](const Variant& a, const Variant& b, Integer f) -> Integer {
    if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
    if (f == 4) return CompareStringSort(a.AsString(), b.AsString(), false, true);
    if (f == 3) return a.AsDouble() < b.AsDouble() ? -1 : (b.AsDouble() < a.AsDouble() ? 1 : 0);
    return a.AsInt64() < b.AsInt64() ? -1 : (b.AsInt64() < a.AsInt64() ? 1 : 0);
  };
  const std::vector<std::pair<const Char*, std::vector<Integer>>> sorts = {
      {u"Small", {0}}, {u"Int", {1}}, {u"Big", {2}}, {u"Amount", {3}}, {u"Name", {4}}, {u"Name;Small;Amount", {4, 0, 3}}};
  for (const auto& [fields, columns] : sorts) {
    for (bool descending : {false, true}) {
      std::vector<Integer> expected(rows);
      for (Integer i = 0; i < rows; ++i) expected[i] = i;
      std::sort(expected.begin(), expected.end(), [&](Integer a, Integer b) {
        for (Integer f : columns)
          if (Integer r = compare(values[a][f], values[b][f], f)) return descending ? r > 0 : r < 0;
        return descending ? a > b : a < b;
      });
      ds->SortOnFields(fields, false, descending);
      EXPECT_EQ(Ids(ds), expected) << StringToUTF8(fields) << descending;
    }
  }
}

// Many texts with a long common start, told apart only by their ends, some equal: the
// order is the collation's, the row ID last, in both directions and both cases.
TEST(MemoryDataSort, ManyTextsAlikeAtTheStartOrderAsTheCollation) {
  Mem ds;
  ds->FieldDefs()->Add(u"Name", ftString, 60);
  ds->FieldDefs()->Add(u"Id", ftInteger);
  ds->Open();
  const String ends[] = {u"chata", u"Cihla", u"cihla", u"čáp", u"hrad", u"Hrad", u"1", u"10", u"9"};
  std::vector<String> names;
  for (Integer i = 0; i < 900; ++i) {
    // Ends at different depths: right after the start, after sixteen bytes of digits, after more.
    const Integer k = (i * 7919) % 300;
    String name = u"Položka číslo " + IntToStr(k % 37);
    if (k % 3 == 1) name += u" " + String(ends[k % std::size(ends)]);
    if (k % 3 == 2) name += u" 1234567890 1234567890 " + String(ends[k % std::size(ends)]);
    names.push_back(name);
    AddPerson(ds, Variant(name), Variant(i));
  }
  for (bool ignoreCase : {false, true})
    for (bool descending : {false, true}) {
      std::vector<Integer> expected(names.size());
      for (size_t i = 0; i < names.size(); ++i) expected[i] = static_cast<Integer>(i);
      std::sort(expected.begin(), expected.end(), [&](Integer a, Integer b) {
        Integer r = CompareStringSort(names[a], names[b], ignoreCase, true);
        if (r == 0) r = a < b ? -1 : 1;
        return descending ? r > 0 : r < 0;
      });
      ds->SortOnFields(u"Name", ignoreCase, descending);
      EXPECT_EQ(Ids(ds), expected) << ignoreCase << descending;
    }
}

// A NaN compares equal to every value: the sort must still keep every row and stay inside
// the list.
TEST(MemoryDataSort, NotANumberAmongTheValuesKeepsEveryRow) {
  Mem ds;
  OpenPeople(ds);
  std::vector<Integer> all;
  for (Integer i = 0; i < 300; ++i) {
    AddPerson(ds, Variant(u"x"), Variant(i));
    ds->Edit();
    ds->FieldByName(u"Amount")->SetAsFloat(i % 3 == 0 ? std::numeric_limits<double>::quiet_NaN() : (i * 7919) % 101);
    ds->Post();
    all.push_back(i);
  }
  for (bool descending : {false, true}) {
    ds->SortOnFields(u"Amount", false, descending);
    std::vector<Integer> ids = Ids(ds);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, all) << descending;
  }
}

TEST(MemoryDataLocate, PartialCaseInsensitiveAndWrongValues) {
  Mem ds;
  OpenPeople(ds);
  EXPECT_FALSE(ds->Locate(u"Name", Variant(u"x")));
  const Char* names[] = {u"Abc", u"A", u"aBC", u"Šíp"};
  for (Integer i = 0; i < 4; ++i) AddPerson(ds, Variant(names[i]), Variant(i + 1));
  ds->First();
  struct Case {
    const Char* fields;
    Variant key;
    TLocateOptions options;
    bool found;
    Integer id;  // where the cursor ends
  } cases[] = {
      {u"Name", Variant(u"Ab"), loPartialKey, true, 1},
      {u"Name", Variant(u"aBC"), 0, true, 3},
      {u"Name", Variant(u"ab"), loPartialKey, false, 3},
      {u"Name", Variant(u"ab"), loPartialKey | loCaseInsensitive, true, 3},  // the current one matches
      {u"Name", Variant(u"abc"), loCaseInsensitive, true, 3},
      {u"Name", Variant(u"a"), loPartialKey | loCaseInsensitive, true, 3},
      {u"Name", Variant(u"A"), 0, true, 2},
      {u"Name", Variant(u"ŠÍ"), loPartialKey | loCaseInsensitive, true, 4},
      {u"Id", Variant(2), 0, true, 2},
      {u"Id", Variant(u"not a number"), 0, false, 2},
      {u"Id", Variant::Null(), 0, false, 2},
      {u"Id;Name", Variant::ArrayOf({Variant(3), Variant(u"abc")}), loCaseInsensitive, true, 3},
      {u"Id;Name", Variant(3), 0, false, 3},
      {u"", Variant(), 0, true, 3},
      {u"", Variant(u"any"), 0, true, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ds->Locate(c.fields, c.key, c.options), c.found) << StringToUTF8(c.fields);
    EXPECT_EQ(ds->FieldByName(u"Id")->AsInteger(), c.id) << StringToUTF8(c.fields);
  }
  EXPECT_THROW(ds->Locate(u"Missing", Variant(1)), EDatabaseError);
}

// A text key looked up in the rows themselves finds what the collation calls equal: a soft
// hyphen weighs nothing; the case does.
TEST(MemoryDataLocate, TextKeysOfBothTextTypesMatchAsTheCollationSays) {
  for (TFieldType type : {ftString, ftWideString}) {
    MemOwned<TZmMemoryData> ds;
    ds->FieldDefs()->Add(u"Id", ftInteger);
    ds->FieldDefs()->Add(u"Name", type, 8);
    ds->Open();
    const Char* names[] = {u"xyz", u"Ab", u"a\u00ADb", u"ab", u"žluť"};
    for (Integer i = 0; i < 5; ++i) {
      ds->Append();
      ds->FieldByName(u"Id")->SetAsInteger(i + 1);
      ds->FieldByName(u"Name")->SetAsString(names[i]);
      ds->Post();
    }
    struct Case {
      const Char* key;
      bool found;
      Integer id;
    } cases[] = {{u"ab", true, 3}, {u"xyz", true, 1}, {u"Ab", true, 2}, {u"AB", false, 2},
                 {u"žluť", true, 5}, {u"zlut", false, 5}, {u"longer than eight", false, 5}};
    ds->First();
    for (const Case& c : cases) {
      EXPECT_EQ(ds->Locate(u"Name", Variant(c.key)), c.found) << StringToUTF8(c.key) << type;
      EXPECT_EQ(ds->FieldByName(u"Id")->AsInteger(), c.id) << StringToUTF8(c.key) << type;
    }
  }
}

TEST(MemoryDataLoad, CopiesRowsAndStructureFromTheSourceAndGivesThemBack) {
  MemOwned<TTestDataSet> src;
  FillSource(src, 5);
  Mem ds;
  EXPECT_EQ(ds->LoadFromDataSet(ds, 0, TZmMemoryData::lmCopy, false, false), 0);
  EXPECT_EQ(ds->LoadFromDataSet(src, 0, TZmMemoryData::lmCopy, false, false), 5);
  EXPECT_FALSE(src->Active());
  EXPECT_EQ(Ids(ds), (std::vector<Integer>{1, 2, 3, 4, 5}));
  ds->First();
  EXPECT_EQ(ds->FieldByName(u"Name")->AsString(), u"N1");

  // Three rows from the source's current one, appended to what is there; an open source
  // stays open.
  src->Open();
  src->MoveBy(2);
  EXPECT_EQ(ds->LoadFromDataSet(src, 3, TZmMemoryData::lmAppend, false, false), 3);
  EXPECT_TRUE(src->Active());
  EXPECT_EQ(Ids(ds), (std::vector<Integer>{1, 2, 3, 4, 5, 3, 4, 5}));
  EXPECT_EQ(ds->LoadFromDataSet(src, 0, TZmMemoryData::lmCopy, false, false), 5);
  EXPECT_EQ(Ids(ds), (std::vector<Integer>{1, 2, 3, 4, 5}));

  Mem back;
  back->FieldDefs()->Add(u"Name", ftString, 10);
  back->FieldDefs()->Add(u"Other", ftInteger);
  back->Open();
  ds->SetRecNo(4);
  EXPECT_EQ(ds->SaveToDataSet(back, 0), 5);
  EXPECT_EQ(back->RecordCount(), 5);
  back->Last();
  EXPECT_EQ(back->FieldByName(u"Name")->AsString(), u"N5");
  EXPECT_TRUE(back->FieldByName(u"Other")->IsNull());
  EXPECT_EQ(ds->SaveToDataSet(ds, 0), 0);

  // Values by position: the first definitions of both, whatever their names.
  Mem byPos;
  byPos->FieldDefs()->Add(u"Number", ftInteger);
  byPos->Open();
  byPos->Append();
  ds->First();
  AssignRecordValues(ds, byPos, false);
  EXPECT_EQ(byPos->FieldByName(u"Number")->AsInteger(), 1);
  byPos->Cancel();
  EXPECT_THROW(AssignRecordValues(ds, byPos, true), EDatabaseError);
}

TEST(MemoryDataLoad, RefusesColumnsTheTableCannotHold) {
  Mem src, ds;
  src->FieldDefs()->Add(u"Id", ftInteger);
  src->FieldDefs()->Add(u"Nested", ftDataSet);
  ds->FieldDefs()->Add(u"Kept", ftInteger);
  MakeFields(ds);
  try {
    ds->CopyStructure(src);
    FAIL() << "copied";
  } catch (const EZmMemDS& e) {
    EXPECT_NE(e.Message().find(u"'Nested'"), String::npos);
  }
  EXPECT_NE(ds->FindField(u"Kept"), nullptr);
  // Fields of a type a row cannot hold are refused at the open.
  src->FieldDefs()->Clear();
  auto* odd = New<TField>(src.ds);
  odd->SetFieldName(u"Odd");
  odd->SetDataSet(src);
  EXPECT_THROW(src->Open(), EDatabaseError);
}

TEST(MemoryDataLoad, AsksOnceAfterTenSecondsAtAMultipleOf500Rows) {
  MemOwned<TTestDataSet> src;
  FillSource(src, 1600);
  struct Case {
    bool waitWin, interruptDlg;
    std::vector<Integer> answers;
    Integer loaded;
    std::vector<String> log;
  };
  const String question =
      u"box Potvrzení|Nahrávání probíhá déle než 10 vteřin, chcete pokračovat?|type 2|buttons 3|default 2|parent 0|beep 0";
  const Case cases[] = {
      // The clock moves 6 s per reading: 6 s after 500 rows, 12 s after 1000.
      {true, true, {IDYES}, 1600,
       {u"wait start Nahrávám|Nahrávají se data|0", u"wait text Nahráno 500 záznamů", question,
        u"wait text Nahráno 1000 záznamů", u"wait text Nahráno 1500 záznamů", u"wait stop 100"}},
      {true, false, {}, 1600,
       {u"wait start Nahrávám|Nahrávají se data|0", u"wait text Nahráno 500 záznamů", u"wait text Nahráno 1000 záznamů",
        u"wait text Nahráno 1500 záznamů", u"wait stop 100"}},
      {false, true, {}, 1600, {}},
      {true, true, {IDNO}, 1000,
       {u"wait start Nahrávám|Nahrávají se data|0", u"wait text Nahráno 500 záznamů", question,
        u"box Potvrzení|Z důvodu přerušení nebude zobrazený obsah úplný|type 3|buttons 0|default 1|parent 0|beep 0",
        u"wait stop 100"}},
  };
  for (const Case& c : cases) {
    TRecordingDialogs dialogs;
    dialogs.Answers = c.answers;
    SteppingClock clock(6000);
    Mem ds;
    Integer loaded = -1;
    try {
      loaded = ds->LoadFromDataSet(src, 0, TZmMemoryData::lmCopy, c.waitWin, c.interruptDlg);
    } catch (const EAbort&) {
    }
    if (c.loaded == 1600) {
      EXPECT_EQ(loaded, 1600);
    }
    EXPECT_EQ(ds->RecordCount(), c.loaded);
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(dialogs.Log, c.log);
    EXPECT_FALSE(src->Active());
  }
}

// Field reads: while browsing the layer reads the values in place; they must agree with
// the data set's own copying reads in every state.
namespace memdatareads {
struct TReadsTable {
  TZmMemoryData* ds = New<TZmMemoryData>();
  TField* calc = nullptr;
  TReadsTable() {
    ds->FieldDefs()->Add(u"Id", ftInteger);
    ds->FieldDefs()->Add(u"Amount", ftFloat);
    ds->FieldDefs()->Add(u"Name", ftString, 12);
    ds->FieldDefs()->Add(u"When", ftDateTime);
    ds->FieldDefs()->Add(u"Note", ftMemo);
    for (Integer i = 0; i < ds->FieldDefs()->Count(); ++i) {
      TField* f = ds->FieldDefs()->Items(i)->CreateField(ds);
      if (f->DataSet() != ds) f->SetDataSet(ds);
    }
    calc = New<TIntegerField>(ds);
    calc->SetFieldName(u"Twice");
    calc->SetFieldKind(fkCalculated);
    calc->SetDataSet(ds);
    ds->OnCalcFields = TDataSetNotifyEvent(this, &TReadsTable::Calc);
    ds->Open();
  }
  ~TReadsTable() { FreeObj(ds); }
  void Calc(TDataSet* d) {
    TField* id = d->FieldByName(u"Id");
    if (!id->IsNull()) calc->SetAsInteger(id->AsInteger() * 2);
  }
  Integer Seen = 0;
  void Validate(TField* f) { Seen = f->AsInteger(); }
};

// Every field's value as text, "null" for none, read by the field (in place while browsing).
String Row(TDataSet* ds) {
  String row;
  for (TField* f : ds->Fields()->List()) row += (f->IsNull() ? String(u"null") : f->AsString()) + u"|";
  return row;
}
}  // namespace memdatareads
using namespace memdatareads;

TEST(MemoryDataReads, BrowseReadsMatchTheRowsInEveryState) {
  TReadsTable t;
  TZmMemoryData* ds = t.ds;
  EXPECT_TRUE(ds->FieldByName(u"Id")->IsNull());  // empty: no row to read
  EXPECT_EQ(ds->FieldByName(u"Id")->AsInteger(), 0);
  struct Case {
    Variant Id, Amount, Name, When;
    const Char* Expected;
  };
  const Case cases[] = {
      {Variant(7), Variant(2.5), Variant(u"Žluťoučký"), Variant(TDateTime(45000.5)), nullptr},
      {Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), u"null|null|null|null|null|null|"},
      {Variant(-1), Variant(0.0), Variant(u""), Variant(TDateTime(-0.25)), nullptr},
  };
  for (const Case& c : cases) {
    ds->Append();
    ds->FieldByName(u"Id")->SetValue(c.Id);
    ds->FieldByName(u"Amount")->SetValue(c.Amount);
    ds->FieldByName(u"Name")->SetValue(c.Name);
    ds->FieldByName(u"When")->SetValue(c.When);
    const String inserted = Row(ds);
    ds->Post();
    // After the post the browse read shows what the insert showed.
    EXPECT_EQ(Row(ds), inserted);
    if (c.Expected) {
      EXPECT_EQ(inserted, c.Expected);
    }
  }
  ds->First();
  EXPECT_EQ(ds->FieldByName(u"Twice")->AsInteger(), 14);
  EXPECT_EQ(ds->FieldByName(u"Name")->AsString(), u"Žluťoučký");
  EXPECT_EQ(ds->FieldByName(u"When")->AsDateTime().Value, 45000.5);

  // Editing shows the value being edited, cancelling the stored one again.
  ds->Edit();
  ds->FieldByName(u"Id")->SetAsInteger(8);
  EXPECT_EQ(ds->FieldByName(u"Id")->AsInteger(), 8);
  EXPECT_EQ(ds->FieldByName(u"Twice")->AsInteger(), 16);
  ds->Cancel();
  EXPECT_EQ(ds->FieldByName(u"Id")->AsInteger(), 7);
  EXPECT_EQ(ds->FieldByName(u"Twice")->AsInteger(), 14);

  // Inside OnValidate the field shows the value being written.
  ds->FieldByName(u"Id")->OnValidate = TFieldNotifyEvent(&t, &TReadsTable::Validate);
  ds->Edit();
  ds->FieldByName(u"Id")->SetAsInteger(9);
  ds->Post();
  EXPECT_EQ(t.Seen, 9);
  EXPECT_EQ(ds->FieldByName(u"Id")->AsInteger(), 9);

  // Closed and reopened with other definitions, no read lands in the old layout.
  ds->Close();
  for (TField* f : ds->Fields()->List()) EXPECT_EQ(f->InPlaceOffset(), -1);
}

namespace memdatawalk {
// Counts the calculations of rows it is handed; it has no calculated field of its own.
class TCalcCountingMem : public TZmMemoryData {
 public:
  Integer Calcs = 0;

 protected:
  void GetCalcFields(TRecBuf Buffer) override {
    ++Calcs;
    TZmMemoryData::GetCalcFields(Buffer);
  }
};
}  // namespace memdatawalk
using namespace memdatawalk;

// A forward walk copies each row whole, whatever its length, into a window that rotates
// under a link; stepping back inside the window shows the rows it kept.
TEST(MemoryDataWalk, RowsOfEveryLengthReadBackThroughARotatingWindow) {
  const Integer kWalkRows = 40;
  struct Layout {
    Integer TextSize;  // 0: no text field
    bool WithFloat;
  };
  const Layout layouts[] = {{0, false}, {0, true}, {12, false}, {15, false}, {12, true},
                            {28, false}, {30, false}, {30, true}, {45, false}, {60, false}};
  std::vector<Integer> sizes;
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.TextSize * 10 + layout.WithFloat);
    Mem ds;
    // The integer ends the row: a byte missed at the end shows in its sign.
    if (layout.TextSize) ds->FieldDefs()->Add(u"Name", ftString, layout.TextSize);
    if (layout.WithFloat) ds->FieldDefs()->Add(u"Amount", ftFloat);
    ds->FieldDefs()->Add(u"Id", ftInteger);
    ds->Open();
    auto id = [](Integer i) { return (i % 2 ? -1 : 1) * i * 16777259; };
    sizes.push_back(ds->RecordSize());
    auto text = [&](Integer i) { return (u"r" + IntToStr(i * 7919) + u"xyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyz").substr(0, layout.TextSize); };
    for (Integer i = 0; i < kWalkRows; ++i) {
      ds->Append();
      ds->FieldByName(u"Id")->SetAsInteger(id(i));
      if (layout.WithFloat) ds->FieldByName(u"Amount")->SetAsFloat(i + 0.5);
      if (layout.TextSize) ds->FieldByName(u"Name")->SetAsString(text(i));
      ds->Post();
    }
    TOwned<TDataSource> source(New<TDataSource>());
    TOwned<TDataLink> grid(New<TDataLink>());
    source->SetDataSet(ds);
    grid->SetBufferCount(7);
    grid->SetDataSource(source.get());
    auto expectRow = [&](Integer i) {
      EXPECT_EQ(ds->FieldByName(u"Id")->AsInteger(), id(i));
      if (layout.WithFloat) {
        EXPECT_EQ(ds->FieldByName(u"Amount")->AsFloat(), i + 0.5);
      }
      if (layout.TextSize) {
        EXPECT_EQ(ds->FieldByName(u"Name")->AsString(), text(i));
      }
    };
    Integer i = 0;
    for (ds->First(); !ds->Eof(); ds->Next()) expectRow(i++);
    EXPECT_EQ(i, kWalkRows);
    for (Integer back = 1; back <= 6; ++back) {
      ds->Prior();
      expectRow(kWalkRows - 1 - back);
    }
    // Bookmarks of walked rows still lead back to them.
    TBookmark mark = ds->GetBookmark();
    ds->First();
    ds->GotoBookmark(mark);
    expectRow(kWalkRows - 7);
    grid.reset();
  }
  // The layouts cover rows of many lengths below and above 16, 32 and 64 bytes.
  auto has = [&](Integer from, Integer to) {
    return std::any_of(sizes.begin(), sizes.end(), [&](Integer s) { return s >= from && s <= to; });
  };
  for (auto [from, to] : {std::pair{1, 15}, {16, 19}, {20, 23}, {24, 32}, {33, 35}, {36, 39}, {40, 47}, {48, 64}, {65, 999}})
    EXPECT_TRUE(has(from, to)) << from << " to " << to;
}

// A class of its own that calculates rows is asked for each row of a walk, even with no
// calculated field.
TEST(MemoryDataWalk, AnOverriddenCalculationSeesEveryRowOfAWalk) {
  MemOwned<TCalcCountingMem> ds;
  ds->FieldDefs()->Add(u"Id", ftInteger);
  ds->Open();
  for (Integer i = 0; i < 5; ++i) {
    ds->Append();
    ds->FieldByName(u"Id")->SetAsInteger(i);
    ds->Post();
  }
  ds->First();
  const Integer before = ds->Calcs;
  Integer rows = 1;
  for (ds->Next(); !ds->Eof(); ds->Next()) ++rows;
  EXPECT_EQ(rows, 5);
  EXPECT_EQ(ds->Calcs - before, 4);
}
