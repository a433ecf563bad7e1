// The grid's painting tests: a style manager whose named colours are all different, the image
// lists of the platform, the custom style on demand, and readers of what a pass drew.
#pragma once

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "MultiGridFixture.h"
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

// The style context of the tests: the named colours and the platform's image lists.
class TMgPaintStyle : public TFakeStyleManager {
 public:
  bool GetInterface(const TGUID& iid, void** obj) override {
    if (iid == IPmImageListACe::IID) return images->QueryInterface(iid, obj) == S_OK;
    return TFakeStyleManager::GetInterface(iid, obj);
  }
  IPtr<IPmImageListACe> images{New<TPmImageListACe>()};
};

class PaintFixture : public MultiGridFixture {
 public:
  void TearDown() override {
    if (customStyle) TStyleManager::SetStyle(nullptr);
    MultiGridFixture::TearDown();
    customStyle.reset();
    if (manager) SetPmStyle(previousStyle);
    manager = nullptr;
  }
  // The image lists and a style manager whose names all have colours of their own.
  void UseStyleColors() {
    manager = IPtr<TMgPaintStyle>(New<TMgPaintStyle>());
    manager->images->ReLoadComponentImages();
    for (size_t i = 0; i < kMgStyleColorNames.size(); ++i)
      manager->Colors[LowerCase(UTF8ToString(kMgStyleColorNames[i]))] = NamedColor(kMgStyleColorNames[i]);
    previousStyle = GetPmStyle();
    SetPmStyle(IPtr<IPmStyle>(static_cast<IPmStyle*>(manager.get())));
  }
  // Each name its own colour: fonts dark, lines and frames mid, backgrounds light.
  static TColor NamedColor(const std::string& name) {
    for (size_t i = 0; i < kMgStyleColorNames.size(); ++i) {
      if (name != kMgStyleColorNames[i]) continue;
      const Integer n = static_cast<Integer>(i + 1) * 4;
      if (name.find("Font") != std::string::npos) return static_cast<TColor>(0x400000 + n);
      if (name.find("Line") != std::string::npos || name.find("Frame") != std::string::npos)
        return static_cast<TColor>(0x808000 + n);
      return static_cast<TColor>(0xF0D000 + n);
    }
    return clWhite;
  }
  void UseCustomStyle() {
    const std::string path = ProcessFilePath("style/multigrid.vsf");
    std::ofstream(path, std::ios::binary) << "[style]\nname = MultiGridTest\n[end]\n";
    customStyle = NewOwned<TCustomStyle>();
    customStyle->LoadFromFile(UTF8ToString(path));
    TStyleManager::SetStyle(customStyle.get());
  }
  // Repaints the whole grid now with the recorder on the work and the window canvas.
  // ABefore runs after the pending paints, with the recorder on.
  std::vector<std::string> PaintPass(bool dirtyAll = false, const std::function<void()>& ABefore = {}) {
    driver->PumpUntilIdle();
    TCanvasRecorder rec;
    grid->ActiveRows()->Canvas()->SetRecorder(&rec);
    grid->GridCanvas()->SetRecorder(&rec);
    if (ABefore) ABefore();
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

  IPtr<IPmStyle> previousStyle;
  IPtr<TMgPaintStyle> manager;
  TOwned<TCustomStyle> customStyle;
};
