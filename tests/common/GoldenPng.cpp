/*
 * Compares a drawn picture with a stored one through cairo and offers pixel access for tests that
 * only look for colours. Problems are reported as non-fatal gtest expectations, so a test
 * continues after a mismatch. The colour count builds on the pixel reader, which strips the top
 * byte, while the golden comparison looks at whole 32-bit pixels.
 */
#include "common/GoldenPng.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "common/TestSupport.h"

// Two parent steps suit a folder path that ends in a separator: from "x/tests/data/" the first
// step only drops the separator, the second drops "data".
std::string TestsSourcePath(const std::string& name) {
  // The test data folder is tests/data.
  return (std::filesystem::path(TestDataPath("")).parent_path().parent_path() / name).string();
}

void CheckGoldenPng(const std::string& picture, const std::string& golden) {
  // Only the exact value "1" updates. The return skips the comparison, and a picture that cannot
  // be copied raises a filesystem exception.
  if (const char* u = std::getenv("UPDATE_GOLDEN"); u && std::string(u) == "1") {
    std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
    std::filesystem::copy_file(picture, golden, std::filesystem::copy_options::overwrite_existing);
    return;
  }
  // Cairo returns a surface object even when loading fails, never null, so the status tells the
  // outcome and both surfaces are destroyed on every path.
  cairo_surface_t* s = cairo_image_surface_create_from_png(picture.c_str());
  cairo_surface_t* g = cairo_image_surface_create_from_png(golden.c_str());
  EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << "no picture " << picture;
  EXPECT_EQ(cairo_surface_status(g), CAIRO_STATUS_SUCCESS) << "no golden " << golden;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && cairo_surface_status(g) == CAIRO_STATUS_SUCCESS) {
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    EXPECT_EQ(cairo_image_surface_get_width(g), w) << golden;
    EXPECT_EQ(cairo_image_surface_get_height(g), h) << golden;
    // The loop indexes both surfaces with the picture's size, so it may run only when the sizes
    // agree.
    if (cairo_image_surface_get_width(g) == w && cairo_image_surface_get_height(g) == h) {
      int diffs = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // The stride counts bytes and can exceed 4 * w, so the row is found in bytes before the
          // cast to pixels.
          auto px = [&](cairo_surface_t* t) {
            return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(t) +
                                                     y * cairo_image_surface_get_stride(t))[x];
          };
          if (px(g) != px(s)) ++diffs;
        }
      EXPECT_EQ(diffs, 0) << "compare " << picture << " with " << golden;
    }
  }
  cairo_surface_destroy(s);
  cairo_surface_destroy(g);
}

std::vector<uint32_t> PngPixels(const std::string& picture, int& width) {
  std::vector<uint32_t> px;
  width = 0;
  cairo_surface_t* s = cairo_image_surface_create_from_png(picture.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    width = cairo_image_surface_get_width(s);
    const int h = cairo_image_surface_get_height(s);
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
      // Drops the alpha byte: 0xFF336699 becomes 0x336699.
      for (int x = 0; x < width; ++x) px.push_back(row[x] & 0xFFFFFF);
    }
  }
  cairo_surface_destroy(s);
  return px;
}

int PixelsOfColour(const std::string& picture, uint32_t rgb) {
  int width = 0;
  const std::vector<uint32_t> px = PngPixels(picture, width);
  return static_cast<int>(std::count(px.begin(), px.end(), rgb));
}
