// Pictures compared pixel for pixel with golden PNG files kept under tests/. UPDATE_GOLDEN=1
// writes the picture over its golden instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A file under tests/ of the source tree.
std::string TestsSourcePath(const std::string& name);
// The PNG file `picture` against `golden`: same size, every pixel equal.
void CheckGoldenPng(const std::string& picture, const std::string& golden);
// The pixels of a PNG file (0xRRGGBB), row by row, and its width; none for a file that is no PNG.
std::vector<uint32_t> PngPixels(const std::string& picture, int& width);
// The pixels of one colour (0xRRGGBB) in a PNG file; 0 for a file that is no PNG.
int PixelsOfColour(const std::string& picture, uint32_t rgb);
