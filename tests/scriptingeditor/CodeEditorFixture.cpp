/*
 * Builds and takes down the surroundings of the code editor tests: a simulated screen, a virtual
 * clock, a text measurer, a driver that pumps messages, and a visible form beside a dataset of
 * notes. The dataset can be told to fail a blob read, and the helpers store and fetch note bodies
 * as raw bytes.
 */
#include "CodeEditorFixture.h"

#include <cstring>

#include "sys/system/Streams.h"

bool TNotesDataSet::GetInterface(const TGUID& iid, void** obj) {
  if (iid == IPmDatasetDataProtection::IID) {
    *obj = static_cast<IPmDatasetDataProtection*>(this);
    return true;
  }
  return TTestDataSet::GetInterface(iid, obj);
}

TStream* TNotesDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  // The text is copied and cleared before the throw, so one setting fails a single read and the
  // next one succeeds.
  if (mode == bmRead && !FailBlobRead.empty()) {
    const String text = FailBlobRead;
    FailBlobRead.clear();
    throw EInvalidOperation(text);
  }
  return TTestDataSet::CreateBlobStream(field, mode);
}

TBytes Utf16LE(const String& text, bool bom) {
  TBytes b;
  if (bom) b = {0xFF, 0xFE};
  // Low byte first: "A" (0x0041) becomes 41 00.
  for (Char c : text) {
    b.push_back(static_cast<Byte>(c & 0xFF));
    b.push_back(static_cast<Byte>(c >> 8));
  }
  return b;
}

void CodeEditorFixture::SetUp() {
  std::vector<TMonitorInfo> monitors = {{Rect(0, 0, 1280, 1024), Rect(0, 0, 1280, 1000), true}};
  fPrevious = SetGuiBackend(std::make_unique<TScreenBackend>(monitors, 96));
  clock = std::make_unique<TVirtualClock>();
  fPreviousMeasurer = SetTextMeasurer(&fMeasurer);
  driver = std::make_unique<TGuiDriver>();
  ds.reset(New<TNotesDataSet>());
  ds->SetName(u"Notes");
  ds->AddColumn(u"Id", ftInteger);
  ds->AddColumn(u"Body", ftWideMemo);
  ds->AddColumn(u"Title", ftString, 40);
  ds->AddColumn(u"SecretBody", ftWideMemo);
  source.reset(New<TDataSource>());
  source->SetDataSet(ds.get());
  form = New<TForm>(nullptr);
  form->SetName(u"F");
  form->SetBounds(100, 100, 500, 300);
  form->Show();
}

void CodeEditorFixture::AddNote(Integer id, const TBytes& body, const String& title) {
  const Integer row = ds->AddRow({Variant(id), Variant(String(u"-")), Variant(title), Variant(String(u"hidden"))});
  // The "-" put in column 1 is only a filler; the exact bytes replace it here.
  ds->SetRowBlob(row, 1, body);
}

TBytes CodeEditorFixture::StoredBody() {
  TOwned<TStream> s{ds->CreateBlobStream(ds->FieldByName(u"Body"), bmRead)};
  TBytes out;
  Byte chunk[256];
  for (Int64 n; (n = s->Read(chunk, sizeof chunk)) > 0;) out.insert(out.end(), chunk, chunk + n);
  return out;
}

void CodeEditorFixture::TearDown() {
  // The form goes first, then the source, then the dataset that the source refers to. The driver
  // must still exist to pump what this leaves queued and to report failures.
  FreeAndNil(form);
  source.reset();
  ds.reset();
  driver->PumpUntilIdle();
  driver->Finish();
  EXPECT_TRUE(driver->Failures().empty());
  driver.reset();
  clock.reset();
  SetTextMeasurer(fPreviousMeasurer);
  SetGuiBackend(std::move(fPrevious));
}
