// Surfaces as large as a window may be: a row's place is taken at full width, so rows past
// 2 GiB into a surface are drawn where they lie and nothing is written before the surface.
// The surface's memory is reserved, not committed: only the rows drawn cost memory.
#include <cairo.h>
#include <sys/mman.h>

#include <functional>

#include <gtest/gtest.h>

#include "sys/vcl/gfx/Gdi.h"
#include "sys/vcl/gfx/Graphics.h"

namespace {
namespace tall_surface {

constexpr Integer kWide = 0x7FFF, kTall = 16400;  // row 16,385 starts past 2 GiB
constexpr COLORREF kWhite = 0xFFFFFF, kBlack = 0, kRed = 0x0000FF;

// A surface DC over kWide x kTall pixels of reserved memory, white where read before drawn
// over (the memory reads as zero: transparent black, so blank rows are told from drawn ones).
class TTallSheet {
 public:
  TTallSheet() {
    fStride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, kWide);
    fSize = static_cast<size_t>(fStride) * kTall;
    fMemory = mmap(nullptr, fSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    fSurface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(fMemory), CAIRO_FORMAT_ARGB32, kWide,
                                                   kTall, fStride);
    fDc = CreateSurfaceDC(fSurface, TPoint{0, 0}, nullptr);
  }
  ~TTallSheet() {
    DeleteDC(fDc);
    cairo_surface_destroy(fSurface);
    munmap(fMemory, fSize);
  }
  TTallSheet(const TTallSheet&) = delete;
  TTallSheet& operator=(const TTallSheet&) = delete;
  bool Ready() const { return fMemory != MAP_FAILED && cairo_surface_status(fSurface) == CAIRO_STATUS_SUCCESS; }
  HDC Dc() const { return fDc; }
  // The pixel's colour read straight from memory, at the place its row and column give.
  COLORREF At(Integer x, Integer y) const {
    const auto* row = static_cast<const unsigned char*>(fMemory) + static_cast<size_t>(y) * fStride;
    const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // Rows [top, kTall) whitened through the DC.
  void Whiten(Integer top) const {
    HBRUSH white = CreateSolidBrush(kWhite);
    FillRect(fDc, TRect{0, top, kWide, kTall}, white);
    DeleteObject(white);
  }

 private:
  int fStride = 0;
  size_t fSize = 0;
  void* fMemory = MAP_FAILED;
  cairo_surface_t* fSurface = nullptr;
  HDC fDc = nullptr;
};

// Each call that finds a pixel's place, drawing at the surface's lowest rows at its right end.
TEST(TallSurface, EveryCallDrawsTheRowsPastTwoGigabytesWhereTheyLie) {
  constexpr Integer kX = kWide - 8, kY = kTall - 4;
  HBITMAP small = CreateBitmap32(4, 4);
  HDC smallDc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldBitmap = SelectObject(smallDc, small);
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(smallDc, TRect{0, 0, 4, 4}, red);
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, kBlack), pattern = CreatePatternBrush(small);
  struct Case {
    const char* what;
    std::function<void(HDC)> draw;
    COLORREF expected;
  } cases[] = {
      {"SetPixel", [&](HDC dc) { SetPixel(dc, kX, kY, kRed); }, kRed},
      {"a thin line", [&](HDC dc) { MoveToEx(dc, kX - 5, kY, nullptr), LineTo(dc, kX + 1, kY); }, kBlack},
      {"a thin XOR line", [&](HDC dc) {
         SetROP2(dc, R2_NOT);
         MoveToEx(dc, kX, kY - 3, nullptr), LineTo(dc, kX, kY + 1);
         SetROP2(dc, R2_COPYPEN);
       }, kBlack},
      {"a dotted line", [&](HDC dc) {
         HPEN dot = CreatePen(PS_DOT, 1, kRed);
         HGDIOBJ old = SelectObject(dc, dot);
         MoveToEx(dc, kX - 1, kY - 1, nullptr), LineTo(dc, kX + 3, kY + 3);
         SelectObject(dc, old);
         DeleteObject(dot);
       }, kRed},
      {"a hatched fill", [&](HDC dc) { SetBrushOrgEx(dc, kX, kY, nullptr), FillRect(dc, TRect{kX, kY, kX + 3, kY + 3}, hatch); }, kBlack},
      {"a pattern fill", [&](HDC dc) { FillRect(dc, TRect{kX - 2, kY - 2, kX + 2, kY + 2}, pattern); }, kRed},
      {"InvertRect", [&](HDC dc) { InvertRect(dc, TRect{kX, kY, kX + 1, kY + 1}); }, kBlack},
      {"PatBlt", [&](HDC dc) { SelectObject(dc, red), PatBlt(dc, kX, kY, 2, 2, PATCOPY); }, kRed},
      {"BitBlt from another surface", [&](HDC dc) { BitBlt(dc, kX - 1, kY - 1, 4, 4, smallDc, 0, 0, SRCCOPY); }, kRed},
      {"BitBlt within the surface", [&](HDC dc) {
         SetPixel(dc, 3, kTall - 3, kRed);
         BitBlt(dc, kX - 3, kY - 1, 4, 4, dc, 0, kTall - 4, SRCCOPY);
       }, kRed},
      {"StretchBlt", [&](HDC dc) { StretchBlt(dc, kX - 4, kY - 4, 8, 8, smallDc, 0, 0, 4, 4, SRCCOPY); }, kRed},
      {"DrawFocusRect", [&](HDC dc) { DrawFocusRect(dc, TRect{kX, kY, kX + 3, kY + 3}); }, kBlack},
      // A window's frame: a control's sunken edge near the bottom of a tall form.
      {"DrawEdge", [&](HDC dc) {
         TRect r{kX, kY, kX + 20, kY + 3};
         DrawEdge(dc, r, EDGE_SUNKEN, BF_RECT);
       }, static_cast<COLORREF>(ColorToRGB(clBtnShadow))},
      {"an XOR ellipse", [&](HDC dc) {
         SetROP2(dc, R2_NOT);
         Ellipse(dc, kX - 2, kY - 2, kX + 3, kY + 3);
         SetROP2(dc, R2_COPYPEN);
       }, kBlack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTallSheet sheet;
    ASSERT_TRUE(sheet.Ready());
    sheet.Whiten(kTall - 16);
    c.draw(sheet.Dc());
    EXPECT_EQ(sheet.At(kX, kY), c.expected);
    EXPECT_EQ(GetPixel(sheet.Dc(), kX, kY), c.expected);
    EXPECT_EQ(sheet.At(kX, kY - 12), kWhite);
    EXPECT_EQ(sheet.At(kX, kTall - 17), 0u);  // above what was whitened: never written
  }
  DeleteObject(pattern);
  DeleteObject(hatch);
  DeleteObject(red);
  SelectObject(smallDc, oldBitmap);
  DeleteObject(small);
  DeleteDC(smallDc);
}

}  // namespace tall_surface
}  // namespace
