// How controls find each other along the parent chain without knowing one another's
// classes: a control asks its parent (or a parent its child) for one of these.
#pragma once

#include "sys/vcl/ctl/Controls.h"

struct INCLTabSheet;

// Interface queries on components (which are both objects and interfaces).
template <class I>
inline bool ObjSupports(TObject* AObject, IPtr<I>& AOut) {
  return Supports(AObject, AOut);
}
inline bool ObjSupports(TObject* AObject, const TGUID& AIID) { return Supports(AObject, AIID); }

// The platform view of a windowed control.
struct IPmWinControl : IInterface {
  static constexpr TGUID IID = "{862EFB89-FCB8-415C-AA17-52B744FC7C35}"_guid;
  virtual TWinControl* GetParent() = 0;
  virtual void SetParent(TWinControl* AValue) = 0;
  // The control itself.
  virtual TWinControl* GetControl() = 0;
  virtual String TabbedParentPath() = 0;
  virtual bool IsOnVisiblePage() = 0;
};

struct INCLPageControl : IPmWinControl {
  static constexpr TGUID IID = "{F217E5FE-77CA-4D16-8DD8-4E2DAAF06533}"_guid;
  // True when the page is active afterwards.
  virtual bool PmSetActivePage(INCLTabSheet* APage) = 0;
  virtual IPtr<INCLTabSheet> GetActivePage() = 0;
  virtual void SetActivePage(INCLTabSheet* AValue) = 0;
};

struct INCLTabSheet : IPmWinControl {
  static constexpr TGUID IID = "{09E563F5-C024-482B-96B3-FA47733459FD}"_guid;
  virtual IPtr<INCLPageControl> GetPageControl() = 0;
};

// Marks the roll popup forms.
struct INCLRollPopupForm : IInterface {
  static constexpr TGUID IID = "{399AEC3C-85A9-4393-A0D4-AFB918607D4C}"_guid;
};

// Marks a tool window (the profiler window).
struct IPmToolForm : IInterface {
  static constexpr TGUID IID = "{65B56B08-F734-4FC3-8ED3-EE42760BB6C6}"_guid;
};
