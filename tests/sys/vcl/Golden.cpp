#include "Golden.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/TestSupport.h"

// Beside this file: the test data folder's parent is tests/.
std::string GoldenPath(const std::string& name) {
  std::string tests = std::filesystem::path(TestDataPath("")).parent_path().parent_path().string();
  return tests + "/sys/vcl/gfx_golden/" + name + ".png";
}

void CheckGolden(TMemoryCanvas* c, const std::string& name) {
  cairo_surface_t* s = GetBitmapSurface(c->Bitmap());
  cairo_surface_flush(s);
  std::filesystem::create_directories(BinaryPath("test-artifacts/gfx"));
  ASSERT_EQ(cairo_surface_write_to_png(s, BinaryPath("test-artifacts/gfx/" + name + ".png").c_str()), CAIRO_STATUS_SUCCESS);
  if (const char* u = std::getenv("UPDATE_GOLDEN"); u && std::string(u) == "1") {
    ASSERT_EQ(cairo_surface_write_to_png(s, GoldenPath(name).c_str()), CAIRO_STATUS_SUCCESS);
    return;
  }
  cairo_surface_t* g = cairo_image_surface_create_from_png(GoldenPath(name).c_str());
  ASSERT_EQ(cairo_surface_status(g), CAIRO_STATUS_SUCCESS) << "no golden " << GoldenPath(name);
  ASSERT_EQ(cairo_image_surface_get_width(g), cairo_image_surface_get_width(s));
  ASSERT_EQ(cairo_image_surface_get_height(g), cairo_image_surface_get_height(s));
  int diffs = 0;
  for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
    for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
      auto px = [&](cairo_surface_t* t) {
        return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(t) + y * cairo_image_surface_get_stride(t))[x];
      };
      if (px(g) != px(s)) ++diffs;
    }
  cairo_surface_destroy(g);
  EXPECT_EQ(diffs, 0) << name << ": compare test-artifacts/gfx/" << name << ".png with the golden";
}

COLORREF PixelOf(cairo_surface_t* s, Integer x, Integer y) {
  cairo_surface_flush(s);
  auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  uint32_t px = reinterpret_cast<uint32_t*>(row)[x];
  return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
}

std::string WriteArtifact(cairo_surface_t* s, const std::string& name) {
  cairo_surface_flush(s);
  std::filesystem::create_directories(BinaryPath("test-artifacts"));
  std::string path = BinaryPath("test-artifacts/" + name + ".png");
  EXPECT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS) << path;
  return path;
}
