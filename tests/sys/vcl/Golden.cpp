/*
 * Turns drawings into PNG files and compares them with stored pictures. A form is first painted
 * into a memory canvas, which then takes the same path as any other canvas: flush, write below
 * test-artifacts/gfx, compare. The picture is written before the comparison, so it is there to
 * look at when the two differ. Single pixels can also be read straight from a surface.
 */
#include "Golden.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/GoldenPng.h"
#include "common/TestSupport.h"
#include "sys/vcl/ctl/Forms.h"

std::string GoldenPath(const std::string& name) { return TestsSourcePath("sys/vcl/gfx_golden/" + name + ".png"); }

void CheckGolden(TMemoryCanvas* c, const std::string& name) {
  cairo_surface_t* s = GetBitmapSurface(c->Bitmap());
  cairo_surface_flush(s);
  std::filesystem::create_directories(BinaryPath("test-artifacts/gfx"));
  const std::string picture = BinaryPath("test-artifacts/gfx/" + name + ".png");
  ASSERT_EQ(cairo_surface_write_to_png(s, picture.c_str()), CAIRO_STATUS_SUCCESS);
  CheckGoldenPng(picture, GoldenPath(name));
}

void CheckFormGolden(TCustomForm* form, const std::string& name) {
  const TRect client = form->GetClientRect();
  TRect window;
  GetWindowRect(form->Handle(), &window);
  const TPoint origin = form->ClientOrigin();
  auto canvas = NewOwned<TMemoryCanvas>(client.Width(), client.Height());
  // The offset puts the client area, not the window's frame, at the canvas origin. With the window
  // at (100, 100) and the client origin at (104, 123) it is (-4, -23), so the frame falls outside
  // the canvas.
  form->PaintTo(canvas->Handle(), window.Left - origin.X, window.Top - origin.Y);
  CheckGolden(canvas.get(), name);
}

COLORREF PixelOf(cairo_surface_t* s, Integer x, Integer y) {
  cairo_surface_flush(s);
  // The stride counts bytes, so the row is found on the byte pointer before it is read as 32-bit
  // pixels.
  auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  uint32_t px = reinterpret_cast<uint32_t*>(row)[x];
  // The pixel holds red in bits 16 to 23, a COLORREF holds it in the lowest byte: 0xFF102030
  // becomes 0x00302010.
  return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
}

std::string WriteArtifact(cairo_surface_t* s, const std::string& name) {
  cairo_surface_flush(s);
  std::filesystem::create_directories(BinaryPath("test-artifacts"));
  std::string path = BinaryPath("test-artifacts/" + name + ".png");
  EXPECT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS) << path;
  return path;
}
