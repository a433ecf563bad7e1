// What the tree and list views share: rows of one height scrolled a whole row at a time by the
// vertical scroll bar, the wheel and the keys; content wider than the client scrolled sideways
// by the horizontal bar, the wheel with Shift and the keys; the custom-draw stages their
// owners answer.
#pragma once

#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Controls.h"
#include "sys/vcl/gfx/ImgList.h"

enum TCustomDrawTarget { dtControl, dtItem, dtSubItem };
enum TCustomDrawStage { cdPrePaint, cdPostPaint, cdPreErase, cdPostErase };
using TCustomDrawState = uint16_t;
constexpr TCustomDrawState cdsSelected = 1, cdsGrayed = 2, cdsDisabled = 4, cdsChecked = 8, cdsFocused = 16,
                           cdsDefault = 32, cdsHot = 64, cdsMarked = 128, cdsIndeterminate = 256;

class TCustomRowView : public TCustomControl {
  PM_CLASS(TCustomRowView, TCustomControl)
 public:
  explicit TCustomRowView(TComponent* owner = nullptr);
  static void RegisterMessages();
  // The first row shown; kept within the rows that fill the last page.
  Integer TopRow() const { return fTopRow; }
  void SetTopRow(Integer value);
  Integer ItemHeight() const { return fItemHeight; }
  void SetItemHeight(Integer value);
  // Whole rows that fit below the header.
  Integer PageRows();
  // Pixels of the content scrolled off at the left.
  Integer ScrollX() const { return fScrollX; }
  void SetScrollX(Integer value);
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool value) { fReadOnly = value; }
  // Without the focus the selection is not shown.
  bool HideSelection() const { return fHideSelection; }
  void SetHideSelection(bool value);
  // Counts the view's events in progress: items freed meanwhile wait for the last to return.
  class TEventScope {
   public:
    explicit TEventScope(TCustomRowView* view);

   private:
    struct TLeave {
      TCustomRowView* View;
      void operator()() const;
    };
    TScopeExit<TLeave> fLeave;
  };

 protected:
  ~TCustomRowView() override;
  // Frees the object now, or after the outermost event when one is running.
  void ReleaseLater(TObject* item);
  virtual Integer RowCount() { return 0; }
  virtual Integer HeaderHeight() { return 0; }
  // The content's width; wider than the client, it scrolls sideways.
  virtual Integer ContentWidth() { return 0; }
  // The client rectangle of a row (it may lie outside the client area).
  TRect RowRect(Integer row);
  // The row under a client point (-1 above the rows or past the last).
  Integer RowAt(Integer y);
  // Scrolls as little as needed to show the row whole.
  void MakeRowVisible(Integer row);
  // Call after the row count changes.
  void RowsChanged();
  void UpdateScrollBar();
  // The selection's colours for the current focus (false: not shown).
  bool SelectionColors(TColor& back, TColor& text);
  void CreateWnd() override;
  void Resize() override;
  void DoEnter() override;
  void DoExit() override;
  bool DoMouseWheel(TShiftState shift, Integer delta, TPoint pos) override;
  void WMVScroll(TMessage& msg);
  void WMHScroll(TMessage& msg);
  void WMGetDlgCode(TMessage& msg);
  std::vector<TObject*> fGraveyard;
  Integer fEventDepth = 0;
  Integer fTopRow = 0;
  Integer fScrollX = 0;
  Integer fItemHeight = 17;
  bool fReadOnly = false, fHideSelection = true;
};

void InitializeComCtrlsViews();
void FinalizeComCtrlsViews();
