// Lets a page control's tab strip run on through the borders of the containers around it:
// the page control (the overlapper) offers the strip to its parents one after the other; each
// container paints the piece of its border beside the strip in the strip's colour, remembers
// it and hands the piece on; the first container that would have to paint into its client
// area stops the chain, and those above it forget what they painted for that page control.
// Main (GUI) thread only.
#pragma once

#include "runtime/uGenericsCollections.h"
#include "sys/vcl/ctl/Controls.h"

// The side of the strip on which a container is painted. Top or bottom tabs offer their strip
// to the left and right, left or right tabs to the top and bottom.
enum TNCLOverlappingDirection { odLeft, odRight, odTop, odBottom };
constexpr Integer kOverlappingDirectionCount = 4;

// Posted to an overlapper's window (WParam 0, LParam the direction): offer the strip again.
constexpr UINT WM_NCLREQUESTOVERLAP = 0x443C;

// What a container tells about itself.
struct INCLOverlappedControlInfo : IInterface {
  static constexpr TGUID IID = "{6F0C2B1E-93A4-4D57-8E1B-2C7D5A9F4E30}"_guid;
  // The window's top-left corner in screen coordinates.
  virtual TPoint GetScreenPosition() = 0;
  // The part of the container between ARect (window coordinates) and its edge on that side
  // (see TNCLOverlappedExecutor::OverlappingRect); a container may trim it further.
  virtual TRect GetOverlappingRect(const TRect& ARect, TNCLOverlappingDirection ADirection) = 0;
  virtual HWND GetHandle() = 0;
  // The client area in coordinates of the whole window.
  virtual TRect GetClientRectInWindow() = 0;
  // The colour the border areas are restored in.
  virtual TColor GetBackgroundColor() = 0;
};

// A container's side of the protocol.
struct INCLOverlappedControl : IInterface {
  static constexpr TGUID IID = "{A3E85D42-17C6-4B9F-B0D4-6E2F81C7A95B}"_guid;
  // True when the container painted its strip beside AScreenRect and replaced AScreenRect by
  // that strip (screen coordinates); False when it declines.
  virtual bool PaintOverlap(HWND AHWND, TRect& AScreenRect, TNCLOverlappingDirection ADirection, TColor AColor) = 0;
  // Forgets and restores what was painted for that overlapper and side.
  virtual void RemoveOverlap(HWND AHWND, TNCLOverlappingDirection ADirection) = 0;
  // Asks every remembered overlapper to offer its strip again and forgets them all.
  virtual void RequestOverlaps() = 0;
};

// The page control's side.
struct INCLOverlapper : IInterface {
  static constexpr TGUID IID = "{C8D1F7A0-5B3E-4A26-9F84-0D7E6B2C51A9}"_guid;
  // Offers the tab strip to AControl's parents.
  virtual void Overlap(TWinControl* AControl, TNCLOverlappingDirection ADirection, TColor AColor) = 0;
  // Makes all of AControl's parents forget the strip.
  virtual void ReleaseOverlap(TWinControl* AControl, TNCLOverlappingDirection ADirection) = 0;
};

// Made for one call and released with its last reference.
class TNCLOverlapper : public TImplements<TInterfacedObject, INCLOverlapper> {
  PM_CLASS(TNCLOverlapper, TImplements<TInterfacedObject, INCLOverlapper>)
 public:
  TNCLOverlapper(HWND AHWND, const TRect& AScreenTabsRect) : fHWND(AHWND), fScreenTabsRect(AScreenTabsRect) {}
  void Overlap(TWinControl* AControl, TNCLOverlappingDirection ADirection, TColor AColor) override;
  void ReleaseOverlap(TWinControl* AControl, TNCLOverlappingDirection ADirection) override;

 private:
  HWND fHWND;
  TRect fScreenTabsRect;
};

// Implements a container's side on behalf of the container, which owns it through an interface
// reference; the executor does not keep the container alive.
class TNCLOverlappedExecutor : public TImplements<TInterfacedObject, INCLOverlappedControl> {
  PM_CLASS(TNCLOverlappedExecutor, TImplements<TInterfacedObject, INCLOverlappedControl>)
 public:
  // Overlapper window -> the strip painted for it (container window coordinates).
  using IPmRectCache = IPmDictionary<HWND, TRect>;
  using TPmRectCache = TPmDictionary<HWND, TRect>;

  explicit TNCLOverlappedExecutor(INCLOverlappedControlInfo* AContainer);
  bool PaintOverlap(HWND AHWND, TRect& AScreenRect, TNCLOverlappingDirection ADirection, TColor AColor) override;
  void RemoveOverlap(HWND AHWND, TNCLOverlappingDirection ADirection) override;
  void RequestOverlaps() override;

  // The strip between ARect and a container's edge of a window of that size: odLeft (0,
  // ARect.Top, ARect.Left, ARect.Bottom), odRight (ARect.Right, ARect.Top, width,
  // ARect.Bottom), odTop and odBottom alike.
  static TRect OverlappingRect(const TRect& ARect, TNCLOverlappingDirection ADirection, const TSize& AWindowSize);
  // O less Q as one rectangle: the part of O on one side of Q, O itself when they do not meet.
  static TRect RectDifference(TRect O, const TRect& Q);
  // The strips remembered for a direction (tests).
  IPtr<IPmRectCache> RectCache(TNCLOverlappingDirection ADirection) const { return fRectCaches[ADirection]; }

 private:
  void StoreAndPaint(IPmRectCache* ACache, HWND AHWND, const TRect& AStrip, TColor AColor);
  void RestoreStrip(IPmRectCache* ACache, HWND AHWND);
  void Fill(const TRect& ARect, TColor AColor);
  INCLOverlappedControlInfo* fContainer;
  IPtr<IPmRectCache> fRectCaches[kOverlappingDirectionCount];
};
