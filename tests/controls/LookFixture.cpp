/*
 * Swaps the active style between two recording styles so that control tests can see what a control
 * draws under each look regime. SetUp creates the style manager with its colour table and both
 * styles, SetRegime chooses the one to draw through, and TakeDrawn hands over their logs and
 * empties them. The drawing overrides log a call and then pass it on to the base class, so
 * recording does not replace the drawing.
 */
#include "LookFixture.h"

#include "sys/system/Streams.h"

namespace {
// Pushed buttons and panels take their own colours, so a stray element shows in the log only.
constexpr const char* kCustomStyle =
    "[style]\nname = LookCustom\n[syscolors]\nclWindowText = #102030\n[end]\n";
constexpr const char* kSystemStyle =
    "[style]\nname = LookSystem\n[elements]\nButton.1.* = border #808080, content 3 3 3 3\n[end]\n";
}  // namespace

String RectText(const TRect& r) {
  return IntToStr(r.Left) + u"," + IntToStr(r.Top) + u"," + IntToStr(r.Right) + u"," + IntToStr(r.Bottom);
}

TRecordingStyle::TRecordingStyle(const char* text, bool system) : fSystem(system) {
  std::string s(text);
  TBytesStream stream(TBytes(s.begin(), s.end()));
  LoadFromStream(&stream, u"look");
}

bool TRecordingStyle::DoDrawElement(HDC dc, const TThemedElementDetails& details, const TRect& r,
                                    const TRect* clipRect, Integer dpi) {
  String line = u"Element " + IntToStr(details.Part) + u"." + IntToStr(details.State) + u" " + RectText(r);
  if (clipRect) line += u" clip " + RectText(*clipRect);
  Log.push_back(line);
  return TCustomStyle::DoDrawElement(dc, details, r, clipRect, dpi);
}

bool TRecordingStyle::DoDrawText(HDC dc, const TThemedElementDetails& details, const String& text, TRect& r,
                                 TTextFormat flags, const TStyleTextOptions& options, Integer dpi) {
  // Logged before the base call, because r is passed by reference and the base may change it.
  Log.push_back(u"Text " + text + u" " + RectText(r));
  return TCustomStyle::DoDrawText(dc, details, text, r, flags, options, dpi);
}

void LookFixture::SetUp() {
  ControlsFixture::SetUp();
  manager = std::make_unique<TStyleManagerScope>();
  (*manager)->Colors = {{u"acl_controlsecondarycolorfull", 0x0000A0},
                     {u"acl_controlsecondarycolorlight", 0x8080F0},
                     {u"acl_blankcolor", 0xF0F0F0},
                     {u"acl_panelbottominmodaldialog", 0x00B000},
                     {u"acl_panelcolordefault", 0x00C000},
                     {u"acl_panelcolorwizardwhite", 0xFEFEFE},
                     {u"acl_paneltabsheetgraycolor", 0x909090},
                     {u"acl_special", 0x123456}};
  custom = new TRecordingStyle(kCustomStyle, false);
  system = new TRecordingStyle(kSystemStyle, true);
}

void LookFixture::TearDown() {
  // The active style is reset before the frees, so the manager is not left pointing at a deleted
  // style.
  TStyleManager::SetStyle(nullptr);
  TStyleManager::SetSystemStyleEnabled(true);
  FreeObj(custom);
  FreeObj(system);
  manager.reset();
  ControlsFixture::TearDown();
}

void LookFixture::WithoutStyleManager() { manager.reset(); }

void LookFixture::SetRegime(TStyleRegime regime) {
  // Only srOff disables the system style; srCustom leaves it enabled.
  TStyleManager::SetSystemStyleEnabled(regime != srOff);
  TStyleManager::SetStyle(regime == srCustom ? custom : regime == srSystem ? system : nullptr);
  // Throws away what was logged before the switch.
  TakeDrawn();
}

std::vector<String> LookFixture::TakeDrawn() {
  std::vector<String> out = std::move(custom->Log);
  // The custom log comes first, so the result is not in time order when both styles drew.
  for (String& s : system->Log) out.push_back(std::move(s));
  custom->Log.clear();
  system->Log.clear();
  return out;
}
