// TEMPORARY: the shared helpers' declarations until their units land; removed before landing.
#pragma once

#include "runtime/iAppContext.h"
#include "runtime/iZOZStyle.h"
#include "sys/vcl/ctl/Controls.h"
#include "sys/vcl/style/Themes.h"

enum TSelectedStyle { ssSystem, ssSystemForcedOstrel, ssOstrel };

struct IPmOstrelStyleManagerACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{06A727BA-1E2D-4BE2-B96D-32BEC2E31098}"_guid;
  virtual TColor GetOSTRELColor(const String& AColorName) = 0;
  virtual TSelectedStyle GetSelectedStyle() = 0;
  virtual void ReloadColorAndBitmapsForOstrelStyle(Integer AColorForACL) = 0;
};

// Asks the current style object itself for the manager. The result is null when there is no style
// or when the style does not implement the interface, so callers must test it before use.
inline IPtr<IPmOstrelStyleManagerACe> PmOstrelStyleManager() {
  IPtr<IPmStyle> style = GetPmStyle();
  IPtr<IPmOstrelStyleManagerACe> manager;
  if (style && style->QueryInterface(IPmOstrelStyleManagerACe::IID, manager.out()) == S_OK) return manager;
  return nullptr;
}

class CFxTheme {
 public:
  static HRESULT GetThemeTextExtent(TThemedElement, HDC hdc, Integer iPartId, Integer iStateId, const String& AText,
                                    UINT dwTextFlags, const TRect* pBoundingRect, TRect& pExtentRect) {
    TThemedElementDetails d{teButton, iPartId, iStateId};
    TTextFormat f = TextFormat({tfSingleLine});
    (void)dwTextFlags;
    // The style service's bool becomes an HRESULT, so that callers can test the result like that
    // of the Windows theme functions. Read pExtentRect only after S_OK.
    return StyleServices()->GetTextExtent(hdc, d, AText, f, pBoundingRect, pExtentRect) ? S_OK : E_FAIL;
  }
  // The colour comes from the active style's panel colour and is asked for on each call, so it
  // follows a change of style.
  static TColor GetTabSheetColor() { return StyleServices()->GetStyleColor(scPanel); }
  static bool CheckTabSheetParent(TControl*) { return false; }
};
