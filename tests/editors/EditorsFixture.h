// The editors' tests: the headless GUI on a virtual clock with two monitors, a driver, a shown
// form, and a logging data set (Id, Name, Note, SecretPin) whose data protection hides the
// fields named "Secret...".
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/ScreenBackend.h"
#include "common/TestDataSet.h"
#include "common/TestSupport.h"
#include "controls/iDatasetDataProtection.h"
#include "controls/iPmValidationCharObject.h"
#include "sys/data/DataSource.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/gfx/TextMeasure.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/testing/GuiDriver.h"

// It also validates typed characters: RefusedChars are refused for every field.
class TProtectedDataSet : public TTestDataSet, public IPmDatasetDataProtection, public IPmValidationCharObject {
 public:
  using TTestDataSet::TTestDataSet;
  HRESULT QueryInterface(const TGUID& iid, void** obj) override { return TTestDataSet::QueryInterface(iid, obj); }
  Integer _AddRef() override { return -1; }
  Integer _Release() override { return -1; }
  bool GetInterface(const TGUID& iid, void** obj) override;
  bool Accessible(const String& AFieldName, const String&) override;
  bool AccessibleByField(TField* AField) override { return Accessible(AField->FieldName(), u""); }
  bool IsValidChar(const String& AFieldName, Char AKey) override {
    return RefusedChars.find(AKey) == String::npos;
  }
  // Hides every field while set.
  bool HideAll = false;
  String RefusedChars;
};

// A custom style file of the tests' own (its button face is #102030). With light text it is a
// whole dark style (windows #1C2C3C, texts #E8E8E8), so that people can read golden pictures.
std::string StyleFile(bool lightText = false);

// The pixels of a copy of the control painted into a bitmap.
std::vector<TColor> CopyPixels(TWinControl* control);

class EditorsFixture : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;
  std::unique_ptr<TVirtualClock> clock;
  std::unique_ptr<TGuiDriver> driver;
  TForm* form = nullptr;
  TOwned<TProtectedDataSet> ds;
  TOwned<TDataSource> source;
  TScreenBackend* screen = nullptr;  // counts the beeps
  // A second control on the form to move the focus to.
  TEdit* Other();
  // The tests' custom style, active until the end of the test.
  void UseCustomStyle(bool lightText = false);
  // Pixels of one colour in the control's client area after it repainted.
  Integer PaintedPixels(TWinControl* control, COLORREF colour);
  TOwned<TCustomStyle> customStyle;
  // Golden pictures: real glyphs instead of boxes, until the end of the test. Called before
  // the controls are made, since their sizes follow the text.
  void UseRealGlyphs();
  // The message boxes ask the interactive extension of the context: registered until the end
  // of the test.
  void UseMessageBoxes();
  IPtr<IInterface> interactive;

 private:
  TEdit* fOther = nullptr;
  std::unique_ptr<IGuiBackend> fPrevious;
  TFixedTextMeasurer fMeasurer;
  ITextMeasurer* fPreviousMeasurer = nullptr;
};
