#include "common/TestDataSet.h"
#include "common/TestSupport.h"
#include "sys/vcl/ctl/DBCtrls.h"
#include "sys/vcl/ctl/Forms.h"

TEST(DBCtrls, GetFieldPropertyFindsTheFieldOrBlamesTheControl) {
  TOwned<TTestDataSet> ds{New<TTestDataSet>()};
  ds->SetName(u"Data1");
  ds->AddColumn(u"Id", ftInteger);
  ds->Open();
  TOwned<TComponent> control{New<TComponent>()};
  control->SetName(u"Edit1");
  EXPECT_EQ(GetFieldProperty(ds.get(), control.get(), u"id"), ds->FieldByName(u"Id"));
  try {
    GetFieldProperty(ds.get(), control.get(), u"Name");
    ADD_FAILURE() << "no exception";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Edit1: Field 'Name' not found");
  }
}

// The exceptions a data set swallows reach the application's handler.
TEST(DBCtrls, SwallowedDataSetExceptionsReachTheApplication) {
  TOwned<TTestDataSet> ds{New<TTestDataSet>()};
  size_t before = Application()->ExceptionLog.size();
  try {
    throw EDatabaseError(u"lost on the way");
  } catch (...) {
    ds->HandleException();
  }
  ASSERT_EQ(Application()->ExceptionLog.size(), before + 1);
  EXPECT_EQ(Application()->ExceptionLog.back(), u"lost on the way");
}

// A field link bound while its data set's controls are disabled lets its field go when the
// data set closes meanwhile (it kept the freed field before), and binds again at the Enable.
TEST(DBCtrls, AFieldLinkLetsGoOfItsFieldWhenClosedWhileDisabled) {
  TOwned<TTestDataSet> ds{New<TTestDataSet>()};
  ds->AddColumn(u"Id", ftInteger);
  ds->AddRow({Variant(1)});
  ds->Open();
  TOwned<TDataSource> source{New<TDataSource>(nullptr)};
  source->SetDataSet(ds.get());
  TOwned<TFieldDataLink> link{New<TFieldDataLink>()};
  link->SetDataSource(source.get());
  ds->DisableControls();
  link->SetFieldName(u"Id");
  ds->Close();
  EXPECT_EQ(link->Field(), nullptr);
  ds->Open();
  ds->EnableControls();
  EXPECT_EQ(link->Field(), ds->FieldByName(u"Id"));
}
