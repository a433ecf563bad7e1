// The style manager: loads the maker's style file into a style object of its own, makes it the
// active style, and keeps the named colours of the colour-list files (".acl").
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "appservices/uAppContextExt.h"
#include "frames/iOstrelStylesACe.h"
#include "sys/system/StringList.h"
#include "sys/vcl/style/Themes.h"

// The maker's style: the style-file look with a few drawing details of its own.
class TPmOstrelStyle : public TCustomStyle {
  PM_CLASS(TPmOstrelStyle, TCustomStyle)
 public:
  TPmOstrelStyle() = default;
  static void CallInitStyleAPI() { InitStyleAPI(); }
  static void CallFinalizeStyleAPI() { FinalizeStyleAPI(); }
  using TCustomStyle::GetElementDetails;
  TThemedElementDetails GetElementDetails(TThemedButton detail) const override;
  TThemedElementDetails GetElementDetails(TThemedExplorerBar detail) const override;
  TThemedElementDetails GetElementDetails(TThemedStartPanel detail) const override;

 protected:
  bool DoDrawElement(HDC dc, const TThemedElementDetails& details, const TRect& r, const TRect* clipRect,
                     Integer dpi) override;
  bool DoDrawText(HDC dc, const TThemedElementDetails& details, const String& text, TRect& r, TTextFormat flags,
                  const TStyleTextOptions& options, Integer dpi) override;
  bool DoGetElementContentRect(HDC dc, const TThemedElementDetails& details, const TRect& bounds,
                               TRect& contentRect) override;
};

// The reading of one colour-list file's lines. ALookup answers "@name" references, AStore
// takes each definition, AWarn gets a number part outside 0..255 ("<source>(<line>): ...").
// A "systemcolor:" conversion error ends the reading with that error.
struct TPmColorListReading {
  Integer Variant = 0;
  String Source;
  TCustomStyleServices* Style = nullptr;
  std::function<TColor(const String&)> Lookup;
  std::function<void(const String&, TColor)> Store;
  std::function<void(const String&)> Warn;
};
void ReadColorList(TStrings* ALines, const TPmColorListReading& AReading);

class TPmOstrelStyleManagerACe
    : public TACeImplements<TPmACeWithLogSupport, IPmOstrelStyleManagerACe, IPmOstrelStyleManagerACeInternals> {
  PM_CLASS(TPmOstrelStyleManagerACe,
           TACeImplements<TPmACeWithLogSupport, IPmOstrelStyleManagerACe, IPmOstrelStyleManagerACeInternals>)
 public:
  // The seam over the style manager of the GUI layer.
  struct IPmStyleManager : IInterface {
    static constexpr TGUID IID = "{18772B82-9E20-4A83-9421-30A6D40CE9A8}"_guid;
    virtual void SetStyle(TCustomStyleServices* Style) = 0;
    virtual void UnRegisterStyle(TCustomStyleServices* Style) = 0;
    virtual TCustomStyleEngineClass GetEngineClass() = 0;
    virtual void SetEngineClass(TCustomStyleEngineClass Value) = 0;
    virtual TCustomStyleServices* GetSystemStyle() = 0;
    virtual void CallInitStyleAPI() = 0;
    virtual void CallFinalizeStyleAPI() = 0;
    virtual void RegisterStyleHook(TClass ControlClass, TStyleHookClass StyleHookClass) = 0;
    virtual void UnRegisterStyleHook(TClass ControlClass, TStyleHookClass StyleHookClass) = 0;
  };
  class TPmStyleManager;
  // The name under which the unit's registry keeps the seam's factory.
  static constexpr const Char* StyleManagerTypeName = u"{E3ED78D3-4D4A-49CB-A86B-B17D7CCEC3CA}";

  void SetSystemStyle(bool AForcedOstrel) override;
  void SetOstrelStyle() override;
  TColor GetOSTRELColor(const String& AColorName) override;
  TSelectedStyle GetSelectedStyle() override { return fSelectedStyle; }
  void SetSelectedStyle(TSelectedStyle ASelectedStyle, TSelectedStyle ADefaultStyle) override;
  void SaveSelectedStyleToRegistry() override { SaveStyleToRegistry(GetSelectedStyle()); }
  void SaveStyleToRegistry(TSelectedStyle ASelectedStyle) override;
  void SetStyleFromRegistry(TSelectedStyle ADefaultStyle) override;
  void ReloadColorForOstrelStyle(Integer AColorForACL) override;
  void ReloadColorAndBitmapsForOstrelStyle(Integer AColorForACL) override;
  void LoadColorFile(const String& AFileName, bool AUnused) override;

  TPmCustomLog* GetLog() override;
  TPmOstrelStyle* OstrelStyle() const { return fOstrelStyle.get(); }

 protected:
  void DoInitialize() override;
  void DoDispose() override;
  virtual String GetDefaultColorFileName();
  // The package folder's "Styles/".
  virtual String GetStylesFolder();

  std::unique_ptr<TPmOstrelStyle> fOstrelStyle;
  std::map<String, TColor> fColorNames;  // by lower-cased name
  TSelectedStyle fSelectedStyle = ssOstrel;
  bool fStyleLoaded = false;
  IPtr<IPmStyleManager> fStyleManager;
  Integer fColorForACL = 0;

 private:
  void ClearColors() { fColorNames.clear(); }
  void RegisterStyleHooks();
  void UnRegisterStyleHooks();
  void LoadBaseColors();
  void ReadEditButtonColors();
  void LoadColorList(const String& AFileName);
  void LoadStyleFile(const String& AFileName);
  void ApplyStyle();
  void ApplyOstrelSteps();
  void ReLoadComponentImages();
  void SetImageListColorForACL(Integer AValue);
};

// The registry value of the user's style choice.
constexpr const Char* kSelectedStyleKey = u"\\Software\\OSTREL Software\\Pellam\\SelectedStyle";
constexpr const Char* kSelectedStyleIndex = u"SelectedStyleIndex";

// The unit's registry of replaceable parts (the style manager's seam); nil outside the unit's life.
class TPmSimpleIOC;
TPmSimpleIOC* OstrelStylesIOC();

void InitializeOstrelStylesACe();
void FinalizeOstrelStylesACe();
