// The code editor's tests: the headless GUI on a virtual clock, a driver, a shown form and a
// data set (Id, Body as a wide memo, Title, SecretBody) whose protection hides "Secret..."
// fields and whose BLOB reads can be made to fail.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "common/ScreenBackend.h"
#include "common/TestDataSet.h"
#include "common/TestSupport.h"
#include "controls/iDatasetDataProtection.h"
#include "sys/data/DataSource.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/gfx/TextMeasure.h"
#include "sys/vcl/testing/GuiDriver.h"

class TNotesDataSet : public TTestDataSet, public IPmDatasetDataProtection {
 public:
  using TTestDataSet::TTestDataSet;
  HRESULT QueryInterface(const TGUID& iid, void** obj) override { return TTestDataSet::QueryInterface(iid, obj); }
  Integer _AddRef() override { return -1; }
  Integer _Release() override { return -1; }
  bool GetInterface(const TGUID& iid, void** obj) override;
  bool Accessible(const String& AFieldName, const String&) override { return AFieldName.rfind(u"Secret", 0) != 0; }
  bool AccessibleByField(TField* AField) override { return Accessible(AField->FieldName(), u""); }
  TStream* CreateBlobStream(TField* field, TBlobStreamMode mode) override;
  // The next BLOB read raises EInvalidOperation with this text.
  String FailBlobRead;
};

// The bytes of a text in UTF-16LE, with the byte-order mark when asked.
TBytes Utf16LE(const String& text, bool bom);

class CodeEditorFixture : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;
  // A row: Id, Body (bytes as stored), Title, SecretBody.
  void AddNote(Integer id, const TBytes& body, const String& title);
  TBytes StoredBody();
  std::unique_ptr<TVirtualClock> clock;
  std::unique_ptr<TGuiDriver> driver;
  TForm* form = nullptr;
  TOwned<TNotesDataSet> ds;
  TOwned<TDataSource> source;

 private:
  std::unique_ptr<IGuiBackend> fPrevious;
  TFixedTextMeasurer fMeasurer;
  ITextMeasurer* fPreviousMeasurer = nullptr;
};
