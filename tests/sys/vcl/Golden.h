// Small golden images: a canvas compared pixel for pixel with tests/sys/vcl/gfx_golden/<name>.png.
// UPDATE_GOLDEN=1 rewrites the goldens; each run leaves its picture in test-artifacts/gfx/.
#pragma once

#include <string>

#include "sys/vcl/gfx/Canvas.h"

std::string GoldenPath(const std::string& name);
void CheckGolden(TMemoryCanvas* c, const std::string& name);
class TCustomForm;
// The form's client area with everything on it, against its golden.
void CheckFormGolden(TCustomForm* form, const std::string& name);
// A pixel of an image surface as a colour.
COLORREF PixelOf(_cairo_surface* s, Integer x, Integer y);
// Writes the surface as test-artifacts/<name>.png; returns the path.
std::string WriteArtifact(_cairo_surface* s, const std::string& name);
