// The grids' scrolling hook: the layer's scroll bars with a trace of every paint step and
// message into the log "GridPaintMsg", scroll bars drawn off screen only for a sane rectangle,
// a thumb drag that scrolls once on release, and the corner square in a named style colour.
#pragma once

#include "sys/vcl/style/StyleHooks.h"

class TNCLScrollingStyleHook : public TScrollingStyleHook {
  PM_CLASS(TNCLScrollingStyleHook, TScrollingStyleHook)
 public:
  bool HandleMessage(TMessage& msg) override;
  // Messages traced so far (counted only while the log is active).
  Integer FNumberMessage = 0;
  // Wider or higher than this, or negative, a scroll rectangle is never made a bitmap.
  static constexpr Integer kMaxScrollExtent = 1 << 20;
  static bool IsInvalidScrollRect(const TRect& r);

 protected:
  void Paint(TCanvas* canvas) override;
  void PaintBackground(TCanvas* canvas) override;
  void PaintNC(TCanvas* canvas) override;
  void PaintScroll(HDC dc) override;
  void DrawBorder(HDC dc) override;
  void DrawHorzScroll(HDC dc) override;
  void DrawVertScroll(HDC dc) override;
  // Posts the final thumb position when a slider is held.
  void FinishThumbDrag();
  // The hooked control's name for the trace lines.
  String TraceName() const;

 private:
  void DrawScroll(HDC dc, bool vert);
  // Swallows the thumb codes the base sends while the button-up is handled.
  bool fReleasing = false;
};

void InitializeNCLScrollingStyleHook();
void FinalizeNCLScrollingStyleHook();
