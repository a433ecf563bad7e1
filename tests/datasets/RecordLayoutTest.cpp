// The record layout, field access in the state's buffer and the conversions between raw
// field data and parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/TestSupport.h"
#include "datasets/support/RowsDataSet.h"
#include "sys/system/DateUtils.h"
#include "sys/system/TimeStamp.h"

namespace {

struct Owned {
  TRowsDataSet* ds = New<TRowsDataSet>();
  ~Owned() { FreeObj(ds); }
  TRowsDataSet* operator->() const { return ds; }
};

TField* AddCalcInteger(TDataSet* ds, const String& name) {
  auto* f = New<TIntegerField>(ds);
  f->SetFieldName(name);
  f->SetFieldKind(fkCalculated);
  f->SetDataSet(ds);
  return f;
}

// Persistent fields, one per column, so that calculated fields can sit beside them.
void AddDataFields(TRowsDataSet* ds) {
  ds->FieldDefs()->Update();
  for (Integer i = 0; i < ds->FieldDefs()->Count(); ++i) {
    TField* f = ds->FieldDefs()->Items(i)->CreateField(ds);
    f->SetDataSet(ds);
  }
}

}  // namespace

TEST(RecordLayout, AreasFollowEachOtherWithTheFlagInTheRecordInformation) {
  Owned ds;
  ds->AddColumn(u"I", ftInteger);
  ds->AddColumn(u"F", ftFloat);
  ds->AddColumn(u"B", ftBlob);
  ds->SetBookmarkBytes(8);
  AddDataFields(ds.ds);
  AddCalcInteger(ds.ds, u"C");
  ds->AddRow();
  ds->Open();
  EXPECT_EQ(ds->RecordSize(), 12);
  EXPECT_EQ(ds->BlobCacheOfs(), 17u);
  EXPECT_EQ(ds->RecInfoOfs(), 25u);
  EXPECT_EQ(ds->BookmarkOfs(), 41u);
  EXPECT_EQ(ds->RecBufSize(), 49u);
  TRecBuf buffer = ds->ActiveBuffer();
  EXPECT_EQ(buffer[33], bfCurrent);
  buffer[33] = bfEOF;
  EXPECT_EQ(ds->ActiveBuffer()[33], bfEOF);
  // The offsets: the running data size for every field, also those taking no room.
  EXPECT_EQ(ds->Offsets(), (TPmOffsetArray{0, 4, 12, 12}));
}

TEST(RecordLayout, DataAreaLimitIs65535Bytes) {
  struct Case {
    Integer bytes;
    bool opens;
  } cases[] = {{65531, true}, {65532, false}};
  for (const Case& c : cases) {
    Owned ds;
    ds->AddColumn(u"I", ftInteger);
    ds->AddColumn(u"RAW", ftBytes, c.bytes);
    if (c.opens) {
      ds->Open();
      EXPECT_EQ(ds->RecordSize(), 65535);
      // Behind the full data area the other positions go on in 32 bits.
      EXPECT_EQ(ds->RecBufSize(), 65535u + 16u + 4u);
      continue;
    }
    try {
      ds->Open();
      ADD_FAILURE() << "opened with " << c.bytes;
    } catch (const EPmDataSetException& e) {
      EXPECT_EQ(e.Message(), rsRowSizeExceeded);
      EXPECT_NE(e.Message().find(u"délkou."), String::npos);
      EXPECT_EQ(std::count(e.Message().begin(), e.Message().end(), u'\n'), 3);
    }
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->RecordSize(), 4) << "keeps the size before the failing field";
  }
}

TEST(RecordLayout, OtherAreasPassingTheLimitAreRefused) {
  Owned ds;
  ds->AddColumn(u"I", ftInteger);
  AddDataFields(ds.ds);
  auto* big = New<TBytesField>(ds.ds);
  big->SetFieldName(u"BIG");
  big->SetSize(65520);
  big->SetFieldKind(fkCalculated);
  big->SetDataSet(ds.ds);
  EXPECT_THROW(ds->Open(), EPmDataSetException);
  EXPECT_FALSE(ds->Active());
}

TEST(RecordLayout, AddRecordSizeLeavesTheSizeOnFailure) {
  Word size = 65000;
  TPmCustomDataSet::AddRecordSize(size, 535);
  EXPECT_EQ(size, 65535);
  EXPECT_THROW(TPmCustomDataSet::AddRecordSize(size, 1), EPmDataSetException);
  EXPECT_EQ(size, 65535);
}

TEST(DateNormalisation, EmptyAndNegativePartsBecomeTheEarliestValidValue) {
  struct Case {
    TFieldType type;
    int64_t stored;  // day number, milliseconds, or milliseconds as double for date-time
    Integer date, time;
  } cases[] = {
      {ftDate, 0, 1, 0},
      {ftDate, -5, 1, 0},
      {ftDate, 730000, 730000, 0},
      {ftTime, -1, DateDelta, 0},
      {ftTime, 3600000, DateDelta, 3600000},
      {ftDateTime, 0, 1, 0},
      {ftDateTime, int64_t(730000) * 86400000 + 1000, 730000, 1000},
  };
  for (const Case& c : cases) {
    Byte data[8] = {};
    if (c.type == ftDateTime) {
      double ms = static_cast<double>(c.stored);
      std::memcpy(data, &ms, 8);
    } else {
      auto v = static_cast<int32_t>(c.stored);
      std::memcpy(data, &v, 4);
    }
    TTimeStamp ts = NormalizedTimeStamp(c.type, data);
    EXPECT_EQ(ts.Date, c.date) << int(c.type) << " " << c.stored;
    EXPECT_EQ(ts.Time, c.time) << c.stored;
  }
}

TEST(FieldData, ZeroedDateSlotsReadAsTheFirstDayAndRoundTripThroughParameters) {
  Owned ds;
  ds->AddColumn(u"D", ftDate);
  ds->AddColumn(u"DT", ftDateTime);
  ds->AddColumn(u"N", ftInteger);
  TPmParameters* row = ds->AddRow();
  row->ParamByName(u"N")->SetAsInteger(7);
  row->Delete(row->IndexOfName(u"D"));  // the buffer slot stays zeroed
  row->Delete(row->IndexOfName(u"DT"));
  ds->Open();
  TTimeStamp first{0, 1};
  EXPECT_EQ(ds->FieldByName(u"D")->AsDateTime().Value, TimeStampToDateTime(first).Value);
  EXPECT_EQ(ds->FieldByName(u"DT")->AsDateTime().Value, TimeStampToDateTime(first).Value);
  TOwned<TPmParameter> p(FieldToParameter(ds->FieldByName(u"DT")));
  EXPECT_EQ(p->GetAsDateTime().Value, TimeStampToDateTime(first).Value);
  TOwned<TPmParameter> n(FieldToParameter(ds->FieldByName(u"N")));
  EXPECT_EQ(n->GetAsInteger(), 7);
}

TEST(FieldData, AFieldWithoutAValueGivesAClearedParameter) {
  Owned ds;
  ds->AddColumn(u"N", ftInteger);
  AddDataFields(ds.ds);
  TField* calc = AddCalcInteger(ds.ds, u"C");
  ds->AddRow()->ParamByName(u"N")->SetAsInteger(3);
  ds->Open();
  // No OnCalcFields: the calculated field has no value; asked without a buffer it says so.
  EXPECT_TRUE(calc->IsNull());
  EXPECT_FALSE(ds->FieldByName(u"N")->IsNull());
  TOwned<TPmParameter> p(FieldToParameter(calc));
  ASSERT_TRUE(p);
  p->SetAsInteger(99);
  TOwned<TPmParameter> q(FieldToParameter(calc));
  EXPECT_EQ(q->GetAsInteger(), 0);
  TOwned<TRowsDataSet> empty(New<TRowsDataSet>());
  empty->AddColumn(u"DT", ftDateTime);
  empty->Open();
  // An empty data set has no buffer: the value is missing, not 0001-01-01.
  TOwned<TPmParameter> d(FieldToParameter(empty->FieldByName(u"DT")));
  EXPECT_EQ(d->GetAsDateTime().Value, 0.0);
}

TEST(FieldData, UnmappedTypesGiveNoParameter) {
  EXPECT_EQ(NewParameterForField(ftVariant, u"V"), nullptr);
  EXPECT_EQ(NewParameterForField(ftUnknown, u"V"), nullptr);
  struct Case {
    TFieldType field;
    TPmDataType param;
  } cases[] = {{ftSmallint, dtSmallint}, {ftWideString, dtString}, {ftLargeint, dtInt64},
               {ftWideMemo, dtMemo},     {ftFmtMemo, dtFmtMemo},   {ftGuid, dtUnknown}};
  for (const Case& c : cases) EXPECT_EQ(FieldTypeToDataType(c.field), c.param) << int(c.field);
}

TEST(FieldData, WritesOutsideTheEditingStatesAndToReadOnlyFieldsAreRefused) {
  Owned ds;
  ds->AddColumn(u"N", ftInteger);
  ds->AddRow()->ParamByName(u"N")->SetAsInteger(1);
  ds->Open();
  TField* n = ds->FieldByName(u"N");
  Integer v = 5;
  try {
    ds->SetFieldData(n, &v);
    ADD_FAILURE();
  } catch (const EPmDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Dataset not in edit or insert mode");
    EXPECT_EQ(e.ErrorCode(), 0);
  }
  ds->Edit();
  n->SetReadOnly(true);
  EXPECT_THROW(n->SetAsInteger(5), EDatabaseError);
  n->SetReadOnly(false);
  n->SetAsInteger(5);
  ds->Post();
  EXPECT_EQ(ds->Rows(0)->ParamByName(u"N")->GetAsInteger(), 5);
}

TEST(FieldData, TextsLongerThanTheFieldAreCutAndKeepTheirTerminator) {
  Owned ds;
  ds->AddColumn(u"S", ftWideString, 4);
  ds->AddColumn(u"B", ftBoolean);
  TPmParameters* row = ds->AddRow();
  row->ParamByName(u"S")->SetAsString(u"abcdefgh");
  row->ParamByName(u"B")->SetAsBoolean(true);
  ds->Open();
  EXPECT_EQ(ds->FieldByName(u"S")->AsString(), u"abcd");
  EXPECT_TRUE(ds->FieldByName(u"B")->AsBoolean());
  ds->Edit();
  // A boolean written back as false clears both of its bytes.
  TOwned<TPmParameters> values(New<TPmParameters>());
  values->Add(TPmParameter::CreateFromDataType(dtBoolean, u"B"));
  values->ParamByName(u"B")->SetAsBoolean(false);
  ds->ActiveBuffer()[4 * 2 + 2 + 1] = 0xFF;
  ds->ParametersToBuffer(values.get(), ds->ActiveBuffer(), false, false);
  EXPECT_FALSE(ds->FieldByName(u"B")->AsBoolean());
  ds->Cancel();
}

TEST(FieldData, AMemberOfAnotherTypeFailsCleanly) {
  Owned ds;
  ds->AddColumn(u"N", ftInteger);
  ds->AddColumn(u"S", ftWideString, 3);
  ds->AddRow()->ParamByName(u"N")->SetAsInteger(1);
  ds->Open();
  TOwned<TPmParameters> wrong(New<TPmParameters>());
  wrong->Add(TPmParameter::CreateFromDataType(dtGuid, u"N"));
  TRecBuf buffer = ds->ActiveBuffer();
  EXPECT_THROW(ds->ParametersToBuffer(wrong.get(), buffer, true, true), Exception);
  EXPECT_EQ(ds->FieldByName(u"N")->AsInteger(), 1);
  // A raw member longer than the text slot fills it and no more.
  TOwned<TPmParameters> raw(New<TPmParameters>());
  raw->Add(TPmParameter::CreateFromDataType(dtBytes, u"S"));
  raw->ParamByName(u"S")->SetAsBytes(TBytes(64, 'A'));
  ds->ParametersToBuffer(raw.get(), buffer, false, false);
  EXPECT_EQ(ds->FieldByName(u"S")->AsString().size(), 3u);
  EXPECT_EQ(ds->FieldByName(u"N")->AsInteger(), 1);
}

// Each fetched record is whole: the row's values, the calculated fields of that row, the row
// number at the start of a bookmark longer than it with zeros behind, and only rows the
// filter takes.
TEST(RecordFetch, AWalkFillsValuesCalculatedFieldsAndBookmarksOfTheRowsTheFilterTakes) {
  struct Handlers {
    void Calc(TDataSet* d) { d->FieldByName(u"Twice")->SetAsInteger(d->FieldByName(u"I")->AsInteger() * 2); }
    void Even(TDataSet* d, bool& accept) { accept = d->FieldByName(u"I")->AsInteger() % 2 == 0; }
  } handlers;
  for (bool filtered : {false, true}) {
    SCOPED_TRACE(filtered);
    Owned ds;
    ds->AddColumn(u"I", ftInteger);
    ds->SetBookmarkBytes(8);
    AddDataFields(ds.ds);
    AddCalcInteger(ds.ds, u"Twice");
    for (Integer i = 0; i < 6; ++i) ds->AddRow()->GetParam(0)->SetAsInteger(i);
    ds->OnCalcFields = TDataSetNotifyEvent(&handlers, &Handlers::Calc);
    ds->OnFilterRecord = TFilterRecordEvent(&handlers, &Handlers::Even);
    ds->SetFiltered(filtered);
    ds->Open();
    std::vector<Integer> values, twice, rows;
    for (ds->First(); !ds->Eof(); ds->Next()) {
      values.push_back(ds->FieldByName(u"I")->AsInteger());
      twice.push_back(ds->FieldByName(u"Twice")->AsInteger());
      const Byte* bookmark = ds->ActiveBuffer() + ds->BookmarkOfs();
      Integer row;
      std::memcpy(&row, bookmark, 4);
      rows.push_back(row);
      EXPECT_EQ(std::count(bookmark + 4, bookmark + 8, 0), 4);
    }
    const std::vector<Integer> expected = filtered ? std::vector<Integer>{0, 2, 4} : std::vector<Integer>{0, 1, 2, 3, 4, 5};
    EXPECT_EQ(values, expected);
    EXPECT_EQ(rows, expected);
    std::vector<Integer> doubled;
    for (Integer v : expected) doubled.push_back(v * 2);
    EXPECT_EQ(twice, doubled);
  }
}
