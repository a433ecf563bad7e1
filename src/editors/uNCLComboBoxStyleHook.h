// The combo boxes' hook under a custom style: a rounded frame and the edit part in the named
// colours, the drop-down arrow from "ComponentImages", the chosen item of a list-only box, and
// a styled scroll bar in the drop-down list (the hook takes over the list's window procedure).
#pragma once

#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/style/StyleHooks.h"

class TNCLImageList;

class TNCLCustComboBoxStyleHook : public TMouseTrackControlStyleHook {
  PM_CLASS(TNCLCustComboBoxStyleHook, TMouseTrackControlStyleHook)
 public:
  TNCLCustComboBoxStyleHook();
  ~TNCLCustComboBoxStyleHook() override;
  void Attach(TWinControl* control) override;
  bool HandleMessage(TMessage& msg) override;
  void UpdateColors() override;
  // The drop-down button's area: 15 pixels at the right, 18 at the left for right-to-left.
  TRect ButtonRect();
  // 0 disabled, 2 enabled, 4 under the mouse; one more when focused; 2 while invisible.
  Integer ArrowImageIndex();
  // The colour the edit part and the list are filled with.
  TColor EditBackColor();
  bool MouseOnButton() const { return FMouseOnButton; }

  // The drop-down list's scroll bar, in the list window's coordinates (all empty without one).
  struct TListBar {
    TRect Area, Bar, Up, Down, Track, Thumb;
  };
  TListBar ListBar();
  HWND ListHandle() const { return FListHandle; }
  // 0 when no repeat runs; 1-4 waiting for the first repeat, 5-8 repeating.
  Integer ListBoxTimerCode() const { return FListBoxTimerCode; }
  TThemedScrollBar SliderState() const { return FVSliderState; }
  TThemedScrollBar UpState() const { return FVUpState; }
  TThemedScrollBar DownState() const { return FVDownState; }

 protected:
  virtual void DrawItem(TCanvas* canvas, Integer index, const TRect& rect, bool selected);
  virtual void PaintBorder(TCanvas* canvas);
  virtual void ListBoxWndProc(TMessage& msg);
  void Paint(TCanvas* canvas) override;
  void MouseLeave() override;

 private:
  TComboBoxStyle ComboStyle();
  bool IsReadOnly();
  bool ComboFocused();
  // The edit part inside the frame, so that the frame shows all round.
  void PlaceEditPart();
  // The list's scroll bar.
  void AdoptChildren();
  void HookList(HWND list);
  void UnhookList();
  static LRESULT ListProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT CallListDefault(UINT msg, WPARAM wParam, LPARAM lParam);
  bool ListHasBar();
  TRect ListClientInWindow();
  TPoint ListPointFromClient(LPARAM lParam);
  Integer ListPage();
  void ListScroll(Integer top);
  void ListStep(Integer code);
  void StartListTimer(Integer code);
  void StopListTimer();
  void DrawListBar(HDC dc);
  void DrawListFrame(HDC dc);
  void RedrawListBar();
  void ResetListStates();
  void ListPress(TPoint p);
  void ListMouseMove(TPoint p);
  void ListRelease(TPoint p);
  TPoint FDownPos{}, FMovePos{};
  Integer FDownSliderPos = 0;
  Integer FInvsibleCount = 0;
  Integer FSliderSize = 0;
  TThemedScrollBar FVSliderState = tsThumbBtnVertNormal, FVUpState = tsArrowBtnUpNormal,
                   FVDownState = tsArrowBtnDownNormal;
  bool FIgnoreStyleChanged = false;
  bool FAdopting = false;
  bool FMouseOnButton = false;
  HWND FListHandle = 0, FEditHandle = 0;
  WNDPROC FDefListBoxProc = nullptr;
  Integer FListBoxTimerCode = 0;
  bool FListBoxUpBtnDown = false, FListBoxDownBtnDown = false, FListBoxTrackUpDown = false,
       FListBoxTrackDownDown = false;
  TNCLImageList* fButtonImageList = nullptr;  // not owned
};

void InitializeNCLComboBoxStyleHook();
void FinalizeNCLComboBoxStyleHook();
