// Thin lines through the GDI on a 2000 x 2000 bitmap, 100 lines a run, each crossing the
// bitmap: a solid XOR pen (as a sizing line inverts), a dotted pen, a dotted XOR pen along
// columns (the grid's sizing line and the splitter), and solid copying pens steep (four rows
// a column) and at 45 degrees; the counter `px` is the pixels a run puts. Then an ellipse and
// a rounded rectangle far wider than the 48 x 48 bitmap they are drawn on (2e7 and 2e9
// pixels, centred on it). Only the GDI's own calls, so the same file times an older build
// beside this one (the figures in docs/performance-gui.md).
#include <benchmark/benchmark.h>

#include "sys/vcl/gfx/Gdi.h"

namespace gdi_draw_bench {

constexpr Integer kSide = 2000, kLines = 100;

// A memory DC over a white kSide x kSide bitmap; the lines are drawn with its pen and mix.
class TBoard {
 public:
  TBoard(Integer style, Integer rop, Integer side = kSide)
      : fDc(CreateCompatibleDC(nullptr)), fBitmap(CreateBitmap32(side, side)) {
    fOldBitmap = SelectObject(fDc, fBitmap);
    PatBlt(fDc, 0, 0, side, side, WHITENESS);
    fPen = CreatePen(style, 1, RGB(0x20, 0x40, 0x80));
    fOldPen = SelectObject(fDc, fPen);
    SetROP2(fDc, rop);
  }
  ~TBoard() {
    SelectObject(fDc, fOldPen);
    SelectObject(fDc, fOldBitmap);
    DeleteObject(fPen);
    DeleteObject(fBitmap);
    DeleteDC(fDc);
  }
  TBoard(const TBoard&) = delete;
  TBoard& operator=(const TBoard&) = delete;
  void Line(Integer x0, Integer y0, Integer x1, Integer y1) const {
    MoveToEx(fDc, x0, y0, nullptr);
    LineTo(fDc, x1, y1);
  }
  HDC Dc() const { return fDc; }
  // The colour at a point, so that the drawing cannot be left out.
  COLORREF At(Integer x, Integer y) const { return GetPixel(fDc, x, y); }

 private:
  HDC fDc;
  HBITMAP fBitmap;
  HPEN fPen;
  HGDIOBJ fOldBitmap, fOldPen;
};

// Lines from one side of the bitmap to the other; `at(i)` gives line i's ends.
template <class Ends>
void Lines(benchmark::State& state, Integer style, Integer rop, Ends at, double pixelsPerLine) {
  TBoard board(style, rop);
  for (auto _ : state) {
    for (Integer i = 0; i < kLines; ++i) {
      const auto [x0, y0, x1, y1] = at(i);
      board.Line(x0, y0, x1, y1);
    }
    benchmark::DoNotOptimize(board.At(kSide / 2, kSide / 2));
  }
  state.counters["px"] = kLines * pixelsPerLine;
}

struct TEnds {
  Integer X0, Y0, X1, Y1;
};
// Shallow: across the bitmap, falling from a row near the top to one near the bottom.
TEnds Shallow(Integer i) { return {0, i * 10, kSide, kSide - 1 - i * 10}; }
// A column from top to bottom.
TEnds Column(Integer i) { return {i * 20 + 7, 0, i * 20 + 7, kSide}; }
// Four rows a column: 500 columns over the bitmap's height.
TEnds Steep(Integer i) { return {i * 15, 0, i * 15 + kSide / 4, kSide}; }
// 45 degrees through the whole bitmap.
TEnds Diagonal(Integer i) { return {i * 10 - 500, 0, i * 10 - 500 + kSide, kSide}; }

void BM_GdiThinXorLine(benchmark::State& state) { Lines(state, PS_SOLID, R2_XORPEN, Shallow, kSide); }
void BM_GdiDottedLine(benchmark::State& state) { Lines(state, PS_DOT, R2_COPYPEN, Shallow, kSide); }
void BM_GdiDottedXorColumn(benchmark::State& state) { Lines(state, PS_DOT, R2_XORPEN, Column, kSide); }
void BM_GdiSteepLine(benchmark::State& state) { Lines(state, PS_SOLID, R2_COPYPEN, Steep, kSide); }
void BM_GdiDiagonalLine(benchmark::State& state) { Lines(state, PS_SOLID, R2_COPYPEN, Diagonal, kSide - 250); }
BENCHMARK(BM_GdiThinXorLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GdiDottedLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GdiDottedXorColumn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GdiSteepLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GdiDiagonalLine)->Unit(benchmark::kMicrosecond);

// A shape as wide as the argument (its height 40), centred on a 48 x 48 bitmap.
template <class Shape>
void FarShape(benchmark::State& state, Shape draw) {
  constexpr Integer kSmall = 48;
  TBoard board(PS_SOLID, R2_COPYPEN, kSmall);
  const auto half = static_cast<Integer>(state.range(0) / 2);
  for (auto _ : state) {
    draw(board.Dc(), kSmall / 2 - half, 4, kSmall / 2 + half, 44);
    benchmark::DoNotOptimize(board.At(kSmall / 2, 4));
  }
}
void BM_GdiFarEllipse(benchmark::State& state) {
  FarShape(state, [](HDC dc, Integer l, Integer t, Integer r, Integer b) { Ellipse(dc, l, t, r, b); });
}
void BM_GdiFarRoundRect(benchmark::State& state) {
  FarShape(state, [](HDC dc, Integer l, Integer t, Integer r, Integer b) { RoundRect(dc, l, t, r, b, r - l, 30); });
}
BENCHMARK(BM_GdiFarEllipse)->Arg(20'000'000)->Arg(2'000'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GdiFarRoundRect)->Arg(20'000'000)->Arg(2'000'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace gdi_draw_bench
