// A memory DC over a white bitmap with a pen of its own, and its pixels read back whole: the
// GDI tests draw on it and compare what shows.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "sys/vcl/gfx/Gdi.h"

namespace gfx_sheet {

constexpr COLORREF kWhite = 0xFFFFFF, kBlack = 0;

class TSheet {
 public:
  TSheet(Integer w, Integer h) : fW(w), fH(h), fDc(CreateCompatibleDC(nullptr)), fBitmap(CreateBitmap32(w, h)) {
    fOld = SelectObject(fDc, fBitmap);
    HBRUSH white = CreateSolidBrush(kWhite);
    FillRect(fDc, TRect{0, 0, w, h}, white);
    DeleteObject(white);
  }
  ~TSheet() {
    SelectObject(fDc, fOld);
    SelectObject(fDc, GetStockObject(BLACK_PEN));
    DeleteObject(fBitmap);
    if (fPen) DeleteObject(fPen);
    DeleteDC(fDc);
  }
  TSheet(const TSheet&) = delete;
  TSheet& operator=(const TSheet&) = delete;
  HDC Dc() const { return fDc; }
  Integer Width() const { return fW; }
  Integer Height() const { return fH; }
  void Pen(Integer style, Integer width, COLORREF color = kBlack) { Take(CreatePen(style, width, color)); }
  // A geometric solid pen with flat ends and the given joins.
  void FlatPen(Integer width, Cardinal join = PS_JOIN_MITER, COLORREF color = kBlack) {
    const LOGBRUSH brush{BS_SOLID, color, 0};
    Take(ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | join, static_cast<Cardinal>(width), brush, 0, nullptr));
  }
  void Take(HPEN pen) {
    ASSERT_NE(pen, nullptr);
    SelectObject(fDc, pen);
    if (fPen) DeleteObject(fPen);
    fPen = pen;
  }
  void Line(Integer x0, Integer y0, Integer x1, Integer y1) {
    MoveToEx(fDc, x0, y0, nullptr);
    LineTo(fDc, x1, y1);
  }
  // Every pixel of the device row by row, whatever the clip and origin.
  std::vector<COLORREF> Colors() const {
    SaveDC(fDc);
    SelectClipRgn(fDc, nullptr);
    SetWindowOrgEx(fDc, 0, 0, nullptr);
    SetViewportOrgEx(fDc, 0, 0, nullptr);
    std::vector<COLORREF> out;
    for (Integer y = 0; y < fH; ++y)
      for (Integer x = 0; x < fW; ++x) out.push_back(GetPixel(fDc, x, y));
    RestoreDC(fDc, -1);
    return out;
  }
  // Rows of '#' (black) and '.' (white), '?' for anything else.
  std::string Ascii() const {
    std::string out;
    const std::vector<COLORREF> colors = Colors();
    for (size_t i = 0; i < colors.size(); ++i) {
      out += colors[i] == kBlack ? '#' : colors[i] == kWhite ? '.' : '?';
      if ((i + 1) % static_cast<size_t>(fW) == 0) out += '\n';
    }
    return out;
  }

 private:
  Integer fW, fH;
  HDC fDc;
  HBITMAP fBitmap;
  HGDIOBJ fOld = nullptr;
  HPEN fPen = nullptr;
};

inline std::string Picture(std::initializer_list<const char*> rows) {
  std::string s;
  for (const char* r : rows) s += std::string(r) + "\n";
  return s;
}

}  // namespace gfx_sheet
