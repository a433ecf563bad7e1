/*
 * Builds the surroundings of an editor test and takes them down again: a headless screen, a
 * virtual clock, a driver, three rows of data and a shown form. SetUp replaces the global GUI
 * backend and text measurer and keeps the previous ones, which TearDown puts back once the form,
 * the data and the driver are gone. A test can switch on a custom style, real glyphs or message
 * boxes, and TearDown undoes these too.
 */
#include "EditorsFixture.h"

#include <filesystem>
#include <fstream>

#include "appservices/iAppContextGlobal.h"
#include "appservices/uInteractiveACe.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/vcl/gfx/PangoMeasurer.h"
#include "sys/vcl/gfx/Pictures.h"

std::string StyleFile(bool lightText) {
  std::string path = ProcessFilePath(lightText ? "style/editors-light.vsf" : "style/editors.vsf");
  std::ofstream out(path, std::ios::binary);
  out << "[style]\nname = EditorsTest\n[syscolors]\nclBtnFace = #102030\n";
  if (lightText)
    out << "clBtnText = #E8E8E8\nclWindow = #1C2C3C\nclWindowText = #E8E8E8\n";
  out << "[end]\n";
  // The stream closes on return, so the file is complete before UseCustomStyle loads it.
  return path;
}

std::vector<TColor> CopyPixels(TWinControl* control) {
  TOwned<TBitmap> bmp{New<TBitmap>()};
  bmp->SetSize(control->Width(), control->Height());
  control->PaintTo(bmp->Canvas()->Handle(), 0, 0);
  std::vector<TColor> pixels;
  // Row by row: the pixel at (x, y) gets the index y * Width + x.
  for (Integer y = 0; y < control->Height(); ++y)
    for (Integer x = 0; x < control->Width(); ++x) pixels.push_back(bmp->Canvas()->Pixel(x, y));
  return pixels;
}

// The casts matter: with several bases, each interface has its own address within the object. No
// reference is counted, as the fixture owns the data set.
bool TProtectedDataSet::GetInterface(const TGUID& iid, void** obj) {
  if (iid == IPmDatasetDataProtection::IID) {
    *obj = static_cast<IPmDatasetDataProtection*>(this);
    return true;
  }
  if (iid == IPmValidationCharObject::IID) {
    *obj = static_cast<IPmValidationCharObject*>(this);
    return true;
  }
  return TTestDataSet::GetInterface(iid, obj);
}

bool TProtectedDataSet::Accessible(const String& AFieldName, const String&) {
  // Searching back from position 0 matches a prefix only: SecretPin is hidden, a name with Secret
  // further on is not.
  return !HideAll && AFieldName.rfind(u"Secret", 0) != 0;
}

void EditorsFixture::SetUp() {
  std::vector<TMonitorInfo> monitors = {{Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1040), true},
                                        {Rect(1920, 0, 3200, 1024), Rect(1920, 0, 3200, 1000), false}};
  auto backend = std::make_unique<TScreenBackend>(monitors, 96);
  // Taken before the move, since ownership passes to SetGuiBackend.
  screen = backend.get();
  fPrevious = SetGuiBackend(std::move(backend));
  clock = std::make_unique<TVirtualClock>();
  fPreviousMeasurer = SetTextMeasurer(&fMeasurer);
  driver = std::make_unique<TGuiDriver>();
  ds.reset(New<TProtectedDataSet>());
  ds->SetName(u"Data1");
  ds->AddColumn(u"Id", ftInteger);
  ds->AddColumn(u"Name", ftString, 30);
  ds->AddColumn(u"Note", ftWideString, 10);
  ds->AddColumn(u"SecretPin", ftString, 20);
  for (int i = 1; i <= 3; ++i)
    ds->AddRow({Variant(i), Variant(String(u"n") + IntToStr(i)), Variant(String(u"w")), Variant(String(u"x"))});
  source.reset(New<TDataSource>());
  source->SetDataSet(ds.get());
  ds->Open();
  form = New<TForm>(nullptr);
  form->SetName(u"F");
  form->SetBounds(100, 100, 400, 300);
  form->Show();
}

TEdit* EditorsFixture::Other() {
  if (!fOther) {
    fOther = New<TEdit>(form);
    fOther->SetParent(form);
    fOther->SetBounds(10, 100, 120, 21);
  }
  return fOther;
}

void EditorsFixture::UseCustomStyle(bool lightText) {
  customStyle = NewOwned<TCustomStyle>();
  customStyle->LoadFromFile(UTF8ToString(StyleFile(lightText)));
  TStyleManager::SetStyle(customStyle.get());
}

Integer EditorsFixture::PaintedPixels(TWinControl* control, COLORREF colour) {
  // Without a repaint and a drained queue, the pixels read could be those of an earlier state.
  control->Invalidate();
  driver->PumpUntilIdle();
  HDC dc = GetDC(control->Handle());
  Integer n = 0;
  for (Integer y = 0; y < control->Height(); ++y)
    for (Integer x = 0; x < control->Width(); ++x) n += GetPixel(dc, x, y) == colour ? 1 : 0;
  ReleaseDC(control->Handle(), dc);
  return n;
}

void EditorsFixture::UseRealGlyphs() { SetTextMeasurer(&TPangoTextMeasurer::Shared()); }

void EditorsFixture::UseMessageBoxes() {
  IPtr<IPmInteractiveACe> extension(New<TPmInteractiveACe>());
  AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext())
      ->RegisterExtension(IPmInteractiveACe::IID, extension.get());
  interactive = extension;
}

void EditorsFixture::TearDown() {
  if (customStyle) TStyleManager::SetStyle(nullptr);
  // The form goes before the source and the data set, because its controls may still be linked to
  // them.
  FreeAndNil(form);
  if (interactive) {
    AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext())
        ->UnregisterExtension(IPmInteractiveACe::IID, true);
    interactive = nullptr;
  }
  customStyle.reset();
  // The form owned this control and has already freed it.
  fOther = nullptr;
  source.reset();
  ds.reset();
  driver->PumpUntilIdle();
  driver->Finish();
  // Read before the driver is destroyed, and after the last messages have run.
  EXPECT_TRUE(driver->Failures().empty());
  driver.reset();
  clock.reset();
  SetTextMeasurer(fPreviousMeasurer);
  SetGuiBackend(std::move(fPrevious));
}
