/*
 * Puts one visual style in force for the application and keeps a table of named colours to go with
 * it. Setting a style applies the .vsf file or the system style, then rebuilds the table from
 * button colours, default.acl and, for the OSTREL style, its own .acl file. The style goes first
 * because the colour reader asks the active style for some values. The manager reaches the GUI
 * layer through an IPmStyleManager made by the container that InitializeOstrelStylesACe fills, so
 * that call must precede DoInitialize. The style class adjusts how single elements and texts are
 * drawn.
 */
#include "frames/uOstrelStylesACe.h"

#include "appservices/iPellamEnvACe.h"
#include "appservices/uPmLogKinds.h"
#include "appservices/uSimpleIOC.h"
#include "controls/iPmImageListACe.h"
#include "controls/iZOZMessageBox.h"
#include "editors/uNCLFormStyleHook.h"
#include "editors/uNCLRadioGroup.h"
#include "runtime/iZOZFiles.h"
#include "sys/os/Registry.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Format.h"
#include "sys/system/Streams.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/vcl/gfx/Pictures.h"

PM_CLASS_IMPL(TPmOstrelStyle)
PM_CLASS_IMPL(TPmOstrelStyleManagerACe)
PM_CLASS_IMPL(EOstrelStyles)
PM_CLASS_IMPL(ECannotLoadACL)
PM_CLASS_IMPL(ECannotLoadVSF)
PM_CLASS_IMPL(EPmOstrelColorNotDefined)

namespace {
const Char* const rsCannotLoadACL = u"Nemohu nahrát ACL soubor %s";
const Char* const rsCannotLoadVSF = u"Nemohu nahrát VSF soubor %s";
const Char* const rsColorNotDefined =
    u"Nebyla nalezena žádná definice barvy %0:s ve stylovém ACL souboru ani v souboru výchozích barev (default.acl).";
const Char* const rsStyleLoadError = u"Při načítání stylu %s došlo k chybě.";
const Char* const rsStyleApplyError = u"Při nastavování vizuálního stylu došlo k chybě.";
const Char* const kOstrelStyleName = u"OSTREL_Velt";
constexpr TColor kUnknownColor = 0x00FFFFFF;

TPmSimpleIOC* gStylesIOC = nullptr;

const Char* BoolText(bool b) { return b ? u"True" : u"False"; }

Integer HexDigit(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// "#rrggbb": 0 for a text of 6 characters or fewer or a pair that is not hexadecimal.
TColor HexColor(const String& AValue) {
  if (AValue.size() <= 6) return 0;
  uint32_t color = 0;
  for (int i = 0; i < 3; ++i) {
    Integer hi = HexDigit(AValue[1 + 2 * i]), lo = HexDigit(AValue[2 + 2 * i]);
    if (hi < 0 || lo < 0) return 0;
    // Red sits in the low byte: "#102030" gives 0x302010. Characters after the seventh are
    // ignored.
    color |= static_cast<uint32_t>(hi * 16 + lo) << (8 * i);
  }
  return static_cast<TColor>(color);
}

// "r, g, b": the parts that parse, weighted 1, 256, 65536; stops at the first empty part.
TColor DecimalColor(const String& AValue, const std::function<void(Integer)>& AOutOfRange) {
  uint32_t color = 0, weight = 1;
  size_t start = 0;
  for (int part = 0; part < 3 && start <= AValue.size(); ++part) {
    size_t comma = AValue.find(u',', start);
    String text = Trim(AValue.substr(start, comma == String::npos ? String::npos : comma - start));
    if (text.empty()) break;
    Integer n;
    // A part that does not parse is passed over without moving the weight on: "10, 20, 30" gives
    // 10 + 20*256 + 30*65536 = 1971210, while "x, 20, 30" gives 20 + 30*256 = 7700.
    if (TryStrToInt(text, n)) {
      // An out-of-range part is only reported, then added as it is: 300 in the first place spills
      // 1 into the second, since 300 = 256 + 44.
      if (n < 0 || n > 255) AOutOfRange(n);
      color += static_cast<uint32_t>(n) * weight;  // wraps as the stored colour does
      weight *= 256;
    }
    if (comma == String::npos) break;
    start = comma + 1;
  }
  return static_cast<TColor>(color);
}

TStyleColor StringToStyleColor(const String& AName) {
  TStyleColor color = scBorder;
  StyleColorFromName(AName, color);
  return color;
}

// The tests run in order: a reference to another colour, a system or style colour, a hex value,
// then decimal parts. ReadColorList passes the value in lower case, so the prefixes are sought in
// lower case only.
TColor ValueColor(const String& AValue, const TPmColorListReading& AReading, Integer ALine) {
  if (!AValue.empty() && AValue[0] == u'@') {
    String name = Trim(StringReplace(AValue, u"@", u"", rfReplaceAll));
    // Only the first word counts: "@acl_base dark" looks up "acl_base".
    size_t blank = name.find_first_of(u" \t");
    if (blank != String::npos) name.resize(blank);
    return AReading.Lookup(name);
  }
  TCustomStyleServices* style = AReading.Style ? AReading.Style : StyleServices();
  Integer p = Pos(u"systemcolor:", AValue);
  // Pos counts from 1 and the prefix has 12 characters, so "systemcolor:clwindow" is cut at index
  // 12, leaving "clwindow"; the next prefix has 11.
  if (p > 0) return style->GetSystemColor(StringToColor(Trim(AValue.substr(p - 1 + 12))));
  p = Pos(u"stylecolor:", AValue);
  if (p > 0) return style->GetStyleColor(StringToStyleColor(Trim(AValue.substr(p - 1 + 11))));
  if (!AValue.empty() && AValue[0] == u'#') return HexColor(AValue);
  return DecimalColor(AValue, [&](Integer n) {
    if (AReading.Warn) AReading.Warn(Format(u"%s(%d): colour part %d outside 0..255", {AReading.Source, ALine, n}));
  });
}
}  // namespace

void ReadColorList(TStrings* ALines, const TPmColorListReading& AReading) {
  const String variantPrefix = IntToStr(AReading.Variant) + u"|";
  bool inColors = false;
  for (Integer i = 0; i < ALines->Count(); ++i) {
    String line = ALines->Strings(i);
    size_t comment = line.find(u"//");
    if (comment != String::npos) line.resize(comment);
    line = Trim(line);
    if (line.empty()) continue;
    size_t bar = line.find(u'|');
    // With variant 2, "2|name=..." is read as "name=..." and "3|name=..." is skipped, while a line
    // with no bar holds for every variant.
    if (bar != String::npos) {
      if (!SameText(line.substr(0, bar + 1), variantPrefix)) continue;
      line = line.substr(bar + 1);
    }
    // Lines before the [colors] heading are skipped. Nothing ends the section again: a later
    // heading is dropped for want of an equals sign, and the entries after it still count.
    if (!inColors) {
      inColors = SameText(Trim(line), u"[colors]");
      continue;
    }
    line = LowerCase(line);
    size_t eq = line.find(u'=');
    if (eq == String::npos || eq == 0) continue;
    String name = Trim(line.substr(0, eq));
    String value = Trim(line.substr(eq + 1));
    AReading.Store(name, ValueColor(value, AReading, i + 1));
  }
}

// --- The seam over the GUI layer's style manager ---

class TPmOstrelStyleManagerACe::TPmStyleManager : public TImplements<TInterfacedObject, IPmStyleManager> {
 public:
  void SetStyle(TCustomStyleServices* Style) override {
    TStyleManager::SetStyle(Style);
    TStyleManager::SetSystemHooks(0);
  }
  void UnRegisterStyle(TCustomStyleServices* Style) override {
    if (!TStyleManager::ActiveStyle()->IsSystemStyle()) TStyleManager::UnRegisterStyle(Style);
  }
  TCustomStyleEngineClass GetEngineClass() override { return TStyleManager::EngineClass(); }
  void SetEngineClass(TCustomStyleEngineClass Value) override { TStyleManager::SetEngineClass(Value); }
  TCustomStyleServices* GetSystemStyle() override { return TStyleManager::SystemStyle(); }
  void CallInitStyleAPI() override { TPmOstrelStyle::CallInitStyleAPI(); }
  void CallFinalizeStyleAPI() override { TPmOstrelStyle::CallFinalizeStyleAPI(); }
  void RegisterStyleHook(TClass ControlClass, TStyleHookClass StyleHookClass) override {
    TCustomStyleEngine::RegisterStyleHook(ControlClass, StyleHookClass);
  }
  void UnRegisterStyleHook(TClass ControlClass, TStyleHookClass StyleHookClass) override {
    TCustomStyleEngine::UnRegisterStyleHook(ControlClass, StyleHookClass);
  }
};

// --- The manager ---

TPmCustomLog* TPmOstrelStyleManagerACe::GetLog() { return StylesLog(); }

// The module's own folder, written with the platform's delimiter throughout.
String TPmOstrelStyleManagerACe::GetStylesFolder() {
  return IncludeTrailingPathDelimiter(ZOZPellamEnv::ZOZPackagePath() + u"Styles");
}

String TPmOstrelStyleManagerACe::GetDefaultColorFileName() { return GetStylesFolder() + u"default" + u".acl"; }

// Sets up the style layer but loads no style; that waits for one of the Set methods. DoDispose
// takes the steps back in reverse order.
void TPmOstrelStyleManagerACe::DoInitialize() {
  inherited::DoInitialize();
  fStyleManager = AsIntf<IPmStyleManager>(gStylesIOC->New(StyleManagerTypeName));
  fStyleManager->SetEngineClass(TStyleEngine::StaticClass());
  fStyleManager->CallInitStyleAPI();
  fOstrelStyle = std::make_unique<TPmOstrelStyle>();
  fColorNames.clear();
  fSelectedStyle = ssOstrel;
  fStyleLoaded = false;
  RegisterStyleHooks();
}

// The layer's engine matches the exact class, so the radio group's own buttons are named too.
void TPmOstrelStyleManagerACe::RegisterStyleHooks() {
  for (TClass c : {TRadioButton::StaticClass(), TGroupButton::StaticClass()})
    fStyleManager->RegisterStyleHook(c, TNCLCustRadioButtonStyleHook::StaticClass());
  for (TClass c : {TCustomForm::StaticClass(), TForm::StaticClass()})
    fStyleManager->RegisterStyleHook(c, TNCLFormStyleHook::StaticClass());
}

// Must name the same pairs as RegisterStyleHooks, or a hook stays registered after disposal.
void TPmOstrelStyleManagerACe::UnRegisterStyleHooks() {
  for (TClass c : {TRadioButton::StaticClass(), TGroupButton::StaticClass()})
    fStyleManager->UnRegisterStyleHook(c, TNCLCustRadioButtonStyleHook::StaticClass());
  for (TClass c : {TCustomForm::StaticClass(), TForm::StaticClass()})
    fStyleManager->UnRegisterStyleHook(c, TNCLFormStyleHook::StaticClass());
}

void TPmOstrelStyleManagerACe::DoDispose() {
  if (fStyleManager) UnRegisterStyleHooks();
  if (fOstrelStyle) {
    fStyleManager->UnRegisterStyle(fOstrelStyle.get());
    fOstrelStyle.reset();
    fStyleManager->CallFinalizeStyleAPI();
    fStyleManager->SetEngineClass(nullptr);
  }
  fColorNames.clear();
  fStyleManager = nullptr;
  inherited::DoDispose();
}

TColor TPmOstrelStyleManagerACe::GetOSTRELColor(const String& AColorName) {
  auto it = fColorNames.find(LowerCase(AColorName));
  if (it != fColorNames.end()) return it->second;
  // While the first style is loading, an unknown name gives a placeholder instead of an error, so
  // an @ reference to a colour not read yet does not stop the load. Once fStyleLoaded is set, the
  // same name raises, also during later reloads.
  if (!fStyleLoaded) return kUnknownColor;
  throw EPmOstrelColorNotDefined(Format(rsColorNotDefined, {AColorName}));
}

void TPmOstrelStyleManagerACe::ApplyOstrelSteps() {
  // The order matters: LoadColorFile reads values from the active style, so the new one must be
  // applied before it. A failure at any step passes on, leaving fStyleLoaded as it was.
  LoadStyleFile(GetStylesFolder() + kOstrelStyleName + u".vsf");
  ApplyStyle();
  LoadColorFile(GetStylesFolder() + kOstrelStyleName + u".acl", false);
  ReLoadComponentImages();
}

void TPmOstrelStyleManagerACe::SetOstrelStyle() {
  Log(llDebug, u"Setting the OSTREL style.");
  fSelectedStyle = ssOstrel;
  LogFmt(llText, u"Setting the %s style.", {String(kOstrelStyleName)});
  ApplyOstrelSteps();
  fStyleLoaded = true;
}

void TPmOstrelStyleManagerACe::SetSystemStyle(bool AForcedOstrel) {
  LogFmt(llText, u"Setting System Style, Forcing Ostrel style: %s.", {String(BoolText(AForcedOstrel))});
  bool enabled = fStyleManager->GetSystemStyle()->Enabled();
  // OSTREL graphics are used when forced and also when the system style is disabled; only an
  // enabled, unforced system style gives ssSystem.
  fSelectedStyle = AForcedOstrel ? ssSystemForcedOstrel : (enabled ? ssSystem : ssSystemForcedOstrel);
  // LoadBaseColors does not empty the table, so colours of the previous style must go here.
  ClearColors();
  LogFmt(llText, u"Styles are enabled: %s.", {String(BoolText(enabled))});
  if (fSelectedStyle == ssSystemForcedOstrel) {
    Log(llText, u"Setting style Ostrel.");
    ApplyOstrelSteps();
  } else {
    Log(llText, u"Setting style using graphics from API Windows.");
    fStyleManager->SetStyle(fStyleManager->GetSystemStyle());
    LoadBaseColors();
    ReLoadComponentImages();
  }
  fStyleLoaded = true;
}

void TPmOstrelStyleManagerACe::SetSelectedStyle(TSelectedStyle ASelectedStyle, TSelectedStyle ADefaultStyle) {
  switch (ASelectedStyle) {
    case ssSystem: SetSystemStyle(false); break;
    case ssSystemForcedOstrel:
      // Forces the OSTREL graphics for developers only; for others this choice behaves as
      // ssSystem.
      SetSystemStyle(GetExtension<IPmPellamEnvACe>(GetAppContext().get())->GetIsDeveloper());
      break;
    case ssOstrel: SetOstrelStyle(); break;
    // An unknown value falls back to the default, and an unknown default to ssOstrel, so the
    // recursion ends after two further calls at most.
    default: SetSelectedStyle(ADefaultStyle, ssOstrel); break;
  }
}

void TPmOstrelStyleManagerACe::SaveStyleToRegistry(TSelectedStyle ASelectedStyle) {
  // Stored as the enumerator's number in text form, so renumbering TSelectedStyle changes what
  // saved values mean.
  os::RegWriteString(os::TRegRoot::CurrentUser, kSelectedStyleKey, kSelectedStyleIndex,
                     IntToStr(static_cast<Integer>(ASelectedStyle)));
}

void TPmOstrelStyleManagerACe::SetStyleFromRegistry(TSelectedStyle ADefaultStyle) {
  SetSelectedStyle(ssOstrel, ssOstrel);
}

void TPmOstrelStyleManagerACe::ReloadColorForOstrelStyle(Integer AColorForACL) {
  // Applies to ssOstrel but not to ssSystemForcedOstrel, though both use the same files; an
  // unchanged variant costs nothing.
  if (fSelectedStyle != ssOstrel || AColorForACL == fColorForACL) return;
  Log(llText, u"Reloading colors for current OSTREL style.");
  fColorForACL = AColorForACL;
  SetImageListColorForACL(AColorForACL);
  LoadColorFile(GetStylesFolder() + kOstrelStyleName + u".acl", false);
}

void TPmOstrelStyleManagerACe::ReloadColorAndBitmapsForOstrelStyle(Integer AColorForACL) {
  if (fSelectedStyle != ssOstrel || AColorForACL == fColorForACL) return;
  Log(llText, u"Reloading colors and bitmaps for current OSTREL style.");
  // Must be set before the file is read, because LoadColorList takes the variant from this field.
  fColorForACL = AColorForACL;
  LoadColorFile(GetStylesFolder() + kOstrelStyleName + u".acl", false);
  SetImageListColorForACL(AColorForACL);
  ReLoadComponentImages();
}

void TPmOstrelStyleManagerACe::LoadColorFile(const String& AFileName, bool) {
  // Builds the table in layers, each overriding the one before: button colours, default.acl, then
  // the given file. The second parameter is ignored.
  ClearColors();
  LoadBaseColors();
  LoadColorList(AFileName);
}

void TPmOstrelStyleManagerACe::LoadBaseColors() {
  ReadEditButtonColors();
  LoadColorList(GetDefaultColorFileName());
}

void TPmOstrelStyleManagerACe::ReadEditButtonColors() {
  static const struct {
    TThemedComboBox Detail;
    const Char* Name;
  } kButtons[] = {{tcDropDownButtonNormal, u"acl_EditButtonNormal"},
                  {tcDropDownButtonDisabled, u"acl_EditButtonDisabled"},
                  {tcDropDownButtonHot, u"acl_EditButtonHot"}};
  TCustomStyleServices* style = StyleServices();
  for (const auto& b : kButtons) {
    std::unique_ptr<TBitmap> bitmap(new TBitmap());
    // Only pixel (1, 1) is read, so a 2 by 2 bitmap is enough: the button is drawn at 20 by 20 and
    // clipped to its top left corner. The colour comes from the active style, and .acl files can
    // refer to it with @.
    bitmap->SetSize(2, 2);
    style->DrawElement(bitmap->Canvas()->Handle(), style->GetElementDetails(b.Detail), Rect(0, 0, 20, 20));
    fColorNames[LowerCase(b.Name)] = bitmap->Canvas()->Pixel(1, 1);
  }
}

void TPmOstrelStyleManagerACe::LoadColorList(const String& AFileName) {
  if (!FileExists(AFileName)) throw ECannotLoadACL(Format(rsCannotLoadACL, {ShownPath(AFileName)}));
  std::unique_ptr<TStringList> lines(new TStringList());
  lines->LoadFromFile(AFileName);
  TPmColorListReading reading;
  reading.Variant = fColorForACL;
  reading.Source = AFileName;
  reading.Style = StyleServices();
  // The lookup reads the very table being filled, so @ finds names from earlier files and from
  // lines above; a name stored again takes the newer colour.
  reading.Lookup = [this](const String& name) { return GetOSTRELColor(name); };
  reading.Store = [this](const String& name, TColor color) { fColorNames[LowerCase(name)] = color; };
  reading.Warn = [this](const String& text) { Log(llWarning, text); };
  ReadColorList(lines.get(), reading);
}

void TPmOstrelStyleManagerACe::LoadStyleFile(const String& AFileName) {
  if (!FileExists(AFileName)) throw ECannotLoadVSF(Format(rsCannotLoadVSF, {ShownPath(AFileName)}));
  LogFmt(llDebug, u"Loading the file %s.", {ShownPath(AFileName)});
  // The user sees the reason here; EAbort then stops the caller without a second message, as the
  // VCL shows none for it.
  try {
    fOstrelStyle->LoadFromFile(AFileName);
  } catch (Exception& e) {
    ZOZMessageBox::ShowSimpleMessage(Format(rsStyleLoadError, {ShownPath(AFileName)}) + u"\r\n" + e.Message(), nullptr);
    throw EAbort();
  }
}

void TPmOstrelStyleManagerACe::ApplyStyle() {
  try {
    fStyleManager->SetStyle(fOstrelStyle.get());
  } catch (Exception& e) {
    ZOZMessageBox::ShowSimpleMessage(String(rsStyleApplyError) + u"\r\n" + e.Message(), nullptr);
    throw EAbort();
  }
}

void TPmOstrelStyleManagerACe::ReLoadComponentImages() {
  GetExtension<IPmImageListACe>(GetAppContext().get())->ReLoadComponentImages();
}

void TPmOstrelStyleManagerACe::SetImageListColorForACL(Integer AValue) {
  GetExtension<IPmImageListACe>(GetAppContext().get())->SetColorForACL(AValue);
}

// --- The maker's style ---

TThemedElementDetails TPmOstrelStyle::GetElementDetails(TThemedButton detail) const {
  if (detail == tbPushButtonDefaulted) return inherited::GetElementDetails(tbPushButtonNormal);
  return inherited::GetElementDetails(detail);
}

// This and the next overload ignore the part asked for and give one fixed answer, so explorer-bar
// parts all look alike, as do start-panel parts.
TThemedElementDetails TPmOstrelStyle::GetElementDetails(TThemedExplorerBar) const {
  return TThemedElementDetails{teButton, 1, 0};
}

TThemedElementDetails TPmOstrelStyle::GetElementDetails(TThemedStartPanel) const {
  return TThemedElementDetails{tePanel, 0, 0};
}

bool TPmOstrelStyle::DoDrawElement(HDC dc, const TThemedElementDetails& details, const TRect& r,
                                   const TRect* clipRect, Integer dpi) {
  const TThemedElementDetails up = inherited::GetElementDetails(thHeaderSortArrowSortedUp);
  const TThemedElementDetails down = inherited::GetElementDetails(thHeaderSortArrowSortedDown);
  if (details == up || details == down) {
    // A filled sort triangle in the header text colour.
    const Integer x = r.Left, y = r.Top;
    const bool isUp = details == up;
    // The offsets are fixed from the top left corner, with no scaling by dpi. With r at (100, 0),
    // up gives (104, 11), (112, 11) and the tip (108, 7); down turns it over, with the tip at
    // (108, 11).
    TPoint points[3] = {isUp ? TPoint{x + 4, y + 11} : TPoint{x + 4, y + 7}, isUp ? TPoint{x + 12, y + 11} : TPoint{x + 12, y + 7},
                        isUp ? TPoint{x + 8, y + 7} : TPoint{x + 8, y + 11}};
    HBRUSH brush = CreateSolidBrush(ColorToRGB(GetStyleFontColor(sfHeaderSectionTextNormal)));
    HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(GetStyleFontColor(sfHeaderSectionTextNormal)));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Polygon(dc, points, 3);
    // GDI objects must not be deleted while selected, so the old ones go back first.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    return true;
  }
  if (details.Element == teWindow) {
    // A failure while drawing a window element is swallowed and reported as not drawn, so it does
    // not escape into painting.
    try {
      return inherited::DoDrawElement(dc, details, r, clipRect, dpi);
    } catch (...) {
      return false;
    }
  }
  return inherited::DoDrawElement(dc, details, r, clipRect, dpi);
}

bool TPmOstrelStyle::DoDrawText(HDC dc, const TThemedElementDetails& details, const String& text, TRect& r,
                                TTextFormat flags, const TStyleTextOptions& options, Integer dpi) {
  if (details == inherited::GetElementDetails(ttbButtonNormal) && text.find(u'&') != String::npos) {
    // Tool-bar captions with an accelerator: the text colour that reads on the pixel below.
    COLORREF pixel = GetPixel(dc, r.Left, r.Top);
    // The mean of the three channels decides: (100, 120, 140) gives 120, below 140, and the normal
    // colour; (200, 200, 200) gives the selected one. Where GetPixel fails it returns all ones,
    // which counts as 255.
    unsigned average = (GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel)) / 3;
    TStyleTextOptions o = options;
    o.Flags |= 1u << stfTextColor;
    o.TextColor = GetStyleFontColor(average < 140 ? sfToolItemTextNormal : sfToolItemTextSelected);
    return inherited::DoDrawText(dc, details, text, r, flags, o, dpi);
  }
  return inherited::DoDrawText(dc, details, text, r, flags, options, dpi);
}

bool TPmOstrelStyle::DoGetElementContentRect(HDC dc, const TThemedElementDetails& details, const TRect& bounds,
                                             TRect& contentRect) {
  bool result = inherited::DoGetElementContentRect(dc, details, bounds, contentRect);
  // An entirely empty result, width and height both zero, is replaced by the full bounds and
  // reported as success, even when the base class failed.
  if (contentRect.Width() == 0 && contentRect.Height() == 0) {
    contentRect = bounds;
    return true;
  }
  return result;
}

// --- Unit ---

TPmSimpleIOC* OstrelStylesIOC() { return gStylesIOC; }

void InitializeOstrelStylesACe() {
  gStylesIOC = New<TPmSimpleIOC>();
  // The global is a bare pointer, so it takes its own reference; FinalizeOstrelStylesACe gives it
  // back.
  gStylesIOC->_AddRef();
  gStylesIOC->RegisterType(TPmOstrelStyleManagerACe::StyleManagerTypeName, [] {
    return IPtr<IInterface>(static_cast<TPmOstrelStyleManagerACe::IPmStyleManager*>(
        New<TPmOstrelStyleManagerACe::TPmStyleManager>()));
  });
}

void FinalizeOstrelStylesACe() {
  if (gStylesIOC) gStylesIOC->_Release();
  gStylesIOC = nullptr;
}
