// The basic types of the window layer: handles, points and rectangles, the queue record.
#pragma once

#include <algorithm>

#include "sys/system/Saturate.h"
#include "sys/system/Types.h"

using HWND = NativeUInt;
using UINT = Cardinal;
using WPARAM = NativeUInt;
using LPARAM = NativeInt;
using LRESULT = NativeInt;
using BOOL = Integer;

// A message-only window's parent: utility windows of any thread (timers, messengers).
constexpr HWND HWND_MESSAGE = static_cast<HWND>(-3);

struct TPoint {
  Integer X = 0;
  Integer Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  Integer cx = 0;
  Integer cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

// Right and bottom edges are excluded, as the GDI counts them. A rectangle may lie anywhere in
// Integer (a host's message hands any): its sizes, moves and bounds saturate at Integer's ends.
struct TRect {
  Integer Left = 0;
  Integer Top = 0;
  Integer Right = 0;
  Integer Bottom = 0;
  Integer Width() const { return SatSub(Right, Left); }
  Integer Height() const { return SatSub(Bottom, Top); }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(const TPoint& p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  void Offset(Int64 dx, Int64 dy) {
    Left = SatAdd(Left, dx);
    Right = SatAdd(Right, dx);
    Top = SatAdd(Top, dy);
    Bottom = SatAdd(Bottom, dy);
  }
  friend bool operator==(const TRect&, const TRect&) = default;
};
inline TRect Rect(Integer l, Integer t, Integer r, Integer b) { return TRect{l, t, r, b}; }
inline TRect Bounds(Integer l, Integer t, Integer w, Integer h) { return TRect{l, t, SatAdd(l, w), SatAdd(t, h)}; }
inline TRect UnionRect(const TRect& a, const TRect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}
inline TRect IntersectRect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
  return r.IsEmpty() ? TRect{} : r;
}

// The queue record.
struct MSG {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  Cardinal time = 0;
  TPoint pt;
};
