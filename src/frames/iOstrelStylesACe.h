// The look of the whole user interface: the maker's visual style or the system look, and the
// named colours ("acl_...") that controls and painters ask for.
#pragma once

#include "runtime/iAppContext.h"
#include "sys/system/Exceptions.h"
#include "sys/vcl/gfx/Graphics.h"

enum TSelectedStyle : uint8_t { ssSystem, ssSystemForcedOstrel, ssOstrel };

struct IPmOstrelStyleManagerACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{06A727BA-1E2D-4BE2-B96D-32BEC2E31098}"_guid;
  virtual void SetSystemStyle(bool AForcedOstrel) = 0;
  virtual void SetOstrelStyle() = 0;
  // Names ignore case. Unknown: $00FFFFFF until a style was applied completely, then
  // EPmOstrelColorNotDefined.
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

struct IPmOstrelStyleManagerACeInternals : IInterface {
  static constexpr TGUID IID = "{40F000A4-7E35-40AD-81AD-B2385A11030A}"_guid;
  // Clears the colours, reads the base colours, then the file.
  virtual void LoadColorFile(const String& AFileName, bool AUnused) = 0;
};

PM_DECLARE_EXCEPTION(EOstrelStyles, Exception, u"")
PM_DECLARE_EXCEPTION(ECannotLoadACL, EOstrelStyles, u"")
PM_DECLARE_EXCEPTION(ECannotLoadVSF, EOstrelStyles, u"")
PM_DECLARE_EXCEPTION(EPmOstrelColorNotDefined, Exception, u"")
