// The controls' fixture with the three look regimes switchable, a style that records what it
// draws, and a style manager answering the "acl_" colours from a table.
#pragma once

#include <memory>

#include "ControlsFixture.h"
#include "StyleManagerFake.h"
#include "sys/vcl/style/Themes.h"

// Logs element and text drawing ("Element 1.5 1,1,74,24", "Text OK 12,0,73,25") into Log.
class TRecordingStyle : public TCustomStyle {
 public:
  TRecordingStyle(const char* text, bool system);
  bool IsSystemStyle() const override { return fSystem; }
  std::vector<String> Log;

 protected:
  bool DoDrawElement(HDC dc, const TThemedElementDetails& details, const TRect& r, const TRect* clipRect,
                     Integer dpi) override;
  bool DoDrawText(HDC dc, const TThemedElementDetails& details, const String& text, TRect& r, TTextFormat flags,
                  const TStyleTextOptions& options, Integer dpi) override;

 private:
  bool fSystem;
};

String RectText(const TRect& r);

class LookFixture : public ControlsFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // srCustom and srSystem draw through the recording styles.
  void SetRegime(TStyleRegime regime);
  // The recorded element and text drawing since the last call.
  std::vector<String> TakeDrawn();
  // Drops the style manager from the style context.
  void WithoutStyleManager();
  TRecordingStyle* custom = nullptr;
  TRecordingStyle* system = nullptr;
  std::unique_ptr<TStyleManagerScope> manager;
};
