// The style manager as the basic controls see it: named colours of the style's colour files
// and the selected look. The frames' GUI services implement it; the controls reach it through
// the process-wide style context.
#pragma once

#include "runtime/iAppContext.h"
#include "runtime/iZOZStyle.h"
#include "sys/vcl/gfx/Graphics.h"

enum TSelectedStyle : uint8_t { ssSystem, ssSystemForcedOstrel, ssOstrel };

struct IPmOstrelStyleManagerACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{06A727BA-1E2D-4BE2-B96D-32BEC2E31098}"_guid;
  virtual void SetSystemStyle(bool AForcedOstrel) = 0;
  virtual void SetOstrelStyle() = 0;
  // The colour of the name ("acl_..."; any letter case); white (or the manager's error when it
  // reports missing colours) for a name defined nowhere.
  virtual TColor GetOSTRELColor(const String& AColorName) = 0;
  virtual TSelectedStyle GetSelectedStyle() = 0;
  virtual void SetSelectedStyle(TSelectedStyle ASelectedStyle, TSelectedStyle ADefaultStyle) = 0;
  virtual void SaveSelectedStyleToRegistry() = 0;
  virtual void SaveStyleToRegistry(TSelectedStyle ASelectedStyle) = 0;
  // Applies the maker's style whatever the default.
  virtual void SetStyleFromRegistry(TSelectedStyle ADefaultStyle) = 0;
  virtual void ReloadColorForOstrelStyle(Integer AColorForACL) = 0;
  virtual void ReloadColorAndBitmapsForOstrelStyle(Integer AColorForACL) = 0;
};

// The manager of the process-wide style context; null when none is registered.
inline IPtr<IPmOstrelStyleManagerACe> PmOstrelStyleManager() {
  IPtr<IPmStyle> style = GetPmStyle();
  IPtr<IPmOstrelStyleManagerACe> manager;
  if (style && style->QueryInterface(IPmOstrelStyleManagerACe::IID, manager.out()) == S_OK) return manager;
  return nullptr;
}
