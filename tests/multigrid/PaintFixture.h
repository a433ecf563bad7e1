// The grid's painting tests: a style manager whose named colours are all different, the image
// lists of the platform, the custom style on demand, and readers of what a pass drew.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MultiGridFixture.h"
#include "appservices/uAppContext.h"
#include "controls/StyleManagerFake.h"
#include "controls/uPmImageListACe.h"
#include "runtime/iZOZStyle.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/vcl/win/WinApi.h"

// The style colours the grid asks for.
inline const std::vector<const char*> kMgStyleColorNames = {
    "acl_GridBackgroundColor", "acl_MultiGridExtLineColor", "acl_GridLineColor",
    "acl_ActiveFrameAroundRecordHavingFocus", "acl_InactiveFrameAroundRecordHavingFocus",
    "acl_MultigridHotHeaderFont", "acl_MultigridStandardHeaderFont", "acl_StyleFontColor",
    "acl_ActiveRecordHavingFocusFont", "acl_ActiveRecordHavingFocusBack",
    "acl_ActiveSelectedRecordHavingFocusFont", "acl_ActiveSelectedRecordHavingFocusBack",
    "acl_ActiveRecordWithoutFocusFont", "acl_ActiveRecordWithoutFocusBack",
    "acl_ActiveSelectedRecordWithoutFocusFont", "acl_ActiveSelectedRecordWithoutFocusBack",
    "acl_InactiveRecordWithoutFocusFont", "acl_InactiveRecordWithoutFocusBack",
    "acl_InactiveSelectedRecordHavingFocusFont", "acl_InactiveSelectedRecordHavingFocusBack",
    "acl_InactiveSelectedRecordWithoutFocusFont", "acl_InactiveSelectedRecordWithoutFocusBack",
    "acl_ActiveRecordEditReadOnlyHavingFocusFont", "acl_ActiveRecordEditReadOnlyHavingFocusBack",
    "acl_ActiveRecordEditReadOnlyWithoutFocusFont", "acl_ActiveRecordEditReadOnlyWithoutFocusBack"};

class PaintFixture : public MultiGridFixture {
 public:
  void TearDown() override {
    if (customStyle) TStyleManager::SetStyle(nullptr);
    MultiGridFixture::TearDown();
    customStyle.reset();
    if (ctx) SetPmStyle(previousStyle);
    ctx = nullptr;
    manager = nullptr;
  }
  // A context with the image lists and a style manager: name i gets RGB(i + 1, 0x40, 0x80).
  void UseStyleColors() {
    ctx = IPtr<IPmApplicationContext>(New<TPmApplicationContext>(nullptr));
    auto* internals = AsIntf<IPmApplicationContextInternals>(ctx).get();
    internals->RegisterExtension(IPmImageListACe::IID, IPtr<IPmImageListACe>(New<TPmImageListACe>()).get());
    manager = IPtr<TFakeStyleManager>(New<TFakeStyleManager>());
    for (size_t i = 0; i < kMgStyleColorNames.size(); ++i)
      manager->Colors[LowerCase(UTF8ToString(kMgStyleColorNames[i]))] = NamedColor(kMgStyleColorNames[i]);
    internals->RegisterExtension(IPmOstrelStyleManagerACe::IID,
                                 static_cast<IPmOstrelStyleManagerACe*>(manager.get()));
    previousStyle = GetPmStyle();
    SetPmStyle(AsIntf<IPmStyle>(ctx));
  }
  static TColor NamedColor(const std::string& name) {
    for (size_t i = 0; i < kMgStyleColorNames.size(); ++i)
      if (name == kMgStyleColorNames[i]) return static_cast<TColor>(0x804000 | static_cast<Integer>(i + 1));
    return clWhite;
  }
  void UseCustomStyle() {
    std::filesystem::create_directories(BinaryPath("test-artifacts/style"));
    const std::string path = BinaryPath("test-artifacts/style/multigrid.vsf");
    std::ofstream(path, std::ios::binary) << "[style]\nname = MultiGridTest\n[end]\n";
    customStyle = NewOwned<TCustomStyle>();
    customStyle->LoadFromFile(UTF8ToString(path));
    TStyleManager::SetStyle(customStyle.get());
  }
  // Repaints the whole grid now with the recorder on the work and the window canvas.
  std::vector<std::string> PaintPass(bool dirtyAll = false) {
    driver->PumpUntilIdle();
    TCanvasRecorder rec;
    grid->ActiveRows()->Canvas()->SetRecorder(&rec);
    grid->GridCanvas()->SetRecorder(&rec);
    if (dirtyAll)
      grid->RepaintGrid();
    else
      grid->Invalidate();
    UpdateWindow(grid->Handle());
    grid->ActiveRows()->Canvas()->SetRecorder(nullptr);
    grid->GridCanvas()->SetRecorder(nullptr);
    std::vector<std::string> out;
    for (const String& line : rec.Log) out.push_back(StringToUTF8(line));
    return out;
  }
  // The texts of the TextRect calls of a log, in order.
  static std::vector<std::string> Texts(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const std::string& s : log) {
      if (s.rfind("TextRect(", 0) != 0) continue;
      const size_t a = s.find('\''), b = s.find('\'', a + 1);
      out.push_back(s.substr(a + 1, b - a - 1));
    }
    return out;
  }
  COLORREF PixelAt(Integer x, Integer y) {
    HDC dc = GetDC(grid->Handle());
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(grid->Handle(), dc);
    return c;
  }
  static COLORREF Rgb(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)); }

  IPtr<IPmApplicationContext> ctx;
  IPtr<IPmStyle> previousStyle;
  IPtr<TFakeStyleManager> manager;
  TOwned<TCustomStyle> customStyle;
};
