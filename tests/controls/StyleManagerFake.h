// A style manager with a colour table of the test's own, installed as the process-wide style
// context for the life of the object.
#pragma once

#include <map>

#include "controls/iOstrelStylesACeManager.h"
#include "sys/system/Strings.h"

class TFakeStyleManager : public TImplements<TInterfacedObject, IPmStyle, IPmOstrelStyleManagerACe> {
 public:
  void Lock() override {}
  void Unlock() override {}
  TColor GetOSTRELColor(const String& AColorName) override {
    auto it = Colors.find(LowerCase(AColorName));
    return it == Colors.end() ? clWhite : it->second;
  }
  TSelectedStyle GetSelectedStyle() override { return Selected; }
  void ReloadColorAndBitmapsForOstrelStyle(Integer AColorForACL) override { ColorForACL = AColorForACL; }
  void SetSystemStyle(bool) override {}
  void SetOstrelStyle() override {}
  void SetSelectedStyle(TSelectedStyle ASelectedStyle, TSelectedStyle) override { Selected = ASelectedStyle; }
  void SaveSelectedStyleToRegistry() override {}
  void SaveStyleToRegistry(TSelectedStyle) override {}
  void SetStyleFromRegistry(TSelectedStyle) override {}
  void ReloadColorForOstrelStyle(Integer AColorForACL) override { ColorForACL = AColorForACL; }
  // Keys in lower case.
  std::map<String, TColor> Colors;
  TSelectedStyle Selected = ssOstrel;
  Integer ColorForACL = 0;
};

// Installs a fake manager as the style context; the previous context comes back at the end.
class TStyleManagerScope {
 public:
  TStyleManagerScope() : fPrevious(GetPmStyle()), fFake(New<TFakeStyleManager>()) {
    SetPmStyle(IPtr<IPmStyle>(static_cast<IPmStyle*>(fFake.get())));
  }
  ~TStyleManagerScope() { SetPmStyle(fPrevious); }
  TStyleManagerScope(const TStyleManagerScope&) = delete;
  TStyleManagerScope& operator=(const TStyleManagerScope&) = delete;
  TFakeStyleManager* operator->() const { return fFake.get(); }
  IPmOstrelStyleManagerACe* Manager() const { return fFake.get(); }

 private:
  IPtr<IPmStyle> fPrevious;
  IPtr<TFakeStyleManager> fFake;
};
