// A plain tab strip over "SysTabControl32": the tabs live in the window (and survive
// RecreateWnd); before the window exists they wait in the object. A click or a key asks
// OnChanging, then tells OnChange. Included from ComCtrls.h.
#pragma once

#include <vector>

#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/win/NativeTabs.h"

using TTabChangingEvent = TMethodPtr<void(TObject*, bool& allowChange)>;

class TTabStrip : public TWinControl {
  PM_CLASS(TTabStrip, TWinControl)
 public:
  explicit TTabStrip(TComponent* owner = nullptr);
  Integer TabCount();
  String Tab(Integer index);
  // Raises EListError when the window refuses.
  void AddTab(const String& caption);
  void DeleteTab(Integer index);
  // -1 for none.
  Integer TabIndex();
  void SetTabIndex(Integer value);
  bool MultiLine() const { return fMultiLine; }
  void SetMultiLine(bool value);

  TTabChangingEvent OnChanging;
  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& msg) override;
  void PaintWindow(HDC dc) override;

 private:
  std::vector<String> fTabs;  // while there is no window
  Integer fTabIndex = -1;
  bool fMultiLine = false;
};

void InitializeComCtrlsTabs();
void FinalizeComCtrlsTabs();
