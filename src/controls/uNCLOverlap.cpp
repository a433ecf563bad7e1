/*
 * Runs a tab strip's colour outward through nested containers. Overlap hands a screen rectangle
 * from parent to parent; a container's PaintOverlap turns it into window coordinates, fills its
 * own piece and writes that piece back for the next parent. The pieces are cached by direction and
 * overlapper window, so an unchanged one is not painted twice and a withdrawn one can be restored.
 * RequestOverlaps posts requests for new offers and empties these caches.
 */
#include "controls/uNCLOverlap.h"

#include "controls/iControls.h"
#include "runtime/iGenericsCollectionsFactory.h"

PM_CLASS_IMPL(TNCLOverlapper)
PM_CLASS_IMPL(TNCLOverlappedExecutor)

namespace {
IPtr<INCLOverlappedControl> OverlappedControl(TWinControl* AControl) {
  IPtr<INCLOverlappedControl> intf;
  if (AControl && ObjSupports(AControl, intf)) return intf;
  return nullptr;
}

TRect Moved(TRect ARect, const TPoint& ADelta) {
  ARect.Offset(ADelta.X, ADelta.Y);
  return ARect;
}
}  // namespace

// --- TNCLOverlapper ---

void TNCLOverlapper::Overlap(TWinControl* AControl, TNCLOverlappingDirection ADirection, TColor AColor) {
  TRect strip = fScreenTabsRect;
  TWinControl* parent = AControl->Parent();
  // Each container continues from the piece the one below it painted.
  while (parent) {
    IPtr<INCLOverlappedControl> container = OverlappedControl(parent);
    // A parent without the interface ends the walk at once and nothing above it is told. A refusal
    // breaks instead, so the second loop starts with the refusing container itself.
    if (!container) return;
    if (!container->PaintOverlap(fHWND, strip, ADirection, AColor)) break;
    parent = parent->Parent();
  }
  // The one that declined and those above forget their pieces.
  for (; parent; parent = parent->Parent()) {
    IPtr<INCLOverlappedControl> container = OverlappedControl(parent);
    if (!container) break;
    container->RemoveOverlap(fHWND, ADirection);
  }
}

void TNCLOverlapper::ReleaseOverlap(TWinControl* AControl, TNCLOverlappingDirection ADirection) {
  for (TWinControl* parent = AControl->Parent(); parent; parent = parent->Parent()) {
    IPtr<INCLOverlappedControl> container = OverlappedControl(parent);
    if (!container) break;
    container->RemoveOverlap(fHWND, ADirection);
  }
}

// --- TNCLOverlappedExecutor ---

TNCLOverlappedExecutor::TNCLOverlappedExecutor(INCLOverlappedControlInfo* AContainer) : fContainer(AContainer) {
  for (auto& cache : fRectCaches) cache = CFxDictionaryFactory<HWND, TRect>::New();
}

TRect TNCLOverlappedExecutor::OverlappingRect(const TRect& ARect, TNCLOverlappingDirection ADirection,
                                              const TSize& AWindowSize) {
  // For ARect (10, 5, 200, 25) in a window 300 wide, odLeft gives (0, 5, 10, 25) and odRight (200,
  // 5, 300, 25).
  switch (ADirection) {
    case odLeft:
      return {0, ARect.Top, ARect.Left, ARect.Bottom};
    case odRight:
      return {ARect.Right, ARect.Top, AWindowSize.cx, ARect.Bottom};
    case odTop:
      return {ARect.Left, 0, ARect.Right, ARect.Top};
    case odBottom:
      return {ARect.Left, ARect.Bottom, ARect.Right, AWindowSize.cy};
  }
  return {};
}

TRect TNCLOverlappedExecutor::RectDifference(TRect O, const TRect& Q) {
  const TRect X = IntersectRect(O, Q);
  if (X.IsEmpty()) return O;
  // Each test on the values as changed so far.
  if (O.Top < X.Top) O.Bottom = X.Top;
  // With O from 10 to 40 and Q from 20 to 30 vertically, the test before cut Bottom to 20, so this
  // one fails and the piece from 10 to 20 remains.
  if (O.Bottom > X.Bottom) O.Top = X.Bottom;
  if (O.Left < X.Left) O.Right = X.Left;
  if (O.Right > X.Right) O.Left = X.Right;
  return O;
}

bool TNCLOverlappedExecutor::PaintOverlap(HWND AHWND, TRect& AScreenRect, TNCLOverlappingDirection ADirection,
                                          TColor AColor) {
  if (!IsWindowVisible(fContainer->GetHandle())) return false;
  const TPoint position = fContainer->GetScreenPosition();
  // A container at screen x 100 sees a screen edge of 104 as 4; odLeft then yields 0 to 4, handed
  // on as 100 to 104.
  const TRect inWindow = Moved(AScreenRect, {-position.X, -position.Y});
  const TRect strip = fContainer->GetOverlappingRect(inWindow, ADirection);
  // The strip would reach into the client area.
  if (!IntersectRect(strip, fContainer->GetClientRectInWindow()).IsEmpty()) return false;
  StoreAndPaint(fRectCaches[ADirection].get(), AHWND, strip, AColor);
  // The cache keeps window coordinates, which stay right when the window moves; the next parent
  // has another origin and needs screen coordinates. A refusal leaves AScreenRect untouched.
  AScreenRect = Moved(strip, position);
  return true;
}

void TNCLOverlappedExecutor::StoreAndPaint(IPmRectCache* ACache, HWND AHWND, const TRect& AStrip, TColor AColor) {
  TRect old;
  if (ACache->TryGetValue(AHWND, old)) {
    if (old == AStrip) return;
    // Must run while the cache still holds the old strip, and before the new fill, which has to
    // win where both overlap.
    RestoreStrip(ACache, AHWND);
    ACache->AddOrSetValue(AHWND, AStrip);
  } else {
    ACache->Add(AHWND, AStrip);
  }
  Fill(AStrip, AColor);
}

void TNCLOverlappedExecutor::RestoreStrip(IPmRectCache* ACache, HWND AHWND) {
  TRect rest = ACache->GetItem(AHWND);
  // Other overlappers' strips in the same direction keep their colour.
  for (const auto& pair : ACache->GetEnumerator())
    if (pair.Key != AHWND) rest = RectDifference(rest, pair.Value);
  Fill(rest, fContainer->GetBackgroundColor());
}

void TNCLOverlappedExecutor::RemoveOverlap(HWND AHWND, TNCLOverlappingDirection ADirection) {
  IPmRectCache* cache = fRectCaches[ADirection].get();
  TRect strip;
  // Nothing remembered means nothing to undo, so ReleaseOverlap can ask containers that never
  // painted.
  if (!cache->TryGetValue(AHWND, strip)) return;
  cache->Remove(AHWND);
  if (IsWindowVisible(fContainer->GetHandle())) Fill(strip, fContainer->GetBackgroundColor());
}

void TNCLOverlappedExecutor::RequestOverlaps() {
  // Nothing is painted: the caller has just repainted its border, and the overlappers paint
  // their strips again when the posted requests arrive.
  for (Integer d = odLeft; d <= odBottom; ++d)
    for (HWND overlapper : fRectCaches[d]->GetKeys()) PostMessage(overlapper, WM_NCLREQUESTOVERLAP, 0, d);
  // Without this, StoreAndPaint would find the same strip on the next offer and return without
  // painting it over the fresh border.
  for (auto& cache : fRectCaches) cache->Clear();
}

void TNCLOverlappedExecutor::Fill(const TRect& ARect, TColor AColor) {
  // The whole window's DC: a strip may lie in the non-client border.
  const HWND window = fContainer->GetHandle();
  HDC dc = GetWindowDC(window);
  if (!dc) return;
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(AColor)));
  if (brush) {
    FillRect(dc, ARect, brush);
    DeleteObject(brush);
  }
  ReleaseDC(window, dc);
}
