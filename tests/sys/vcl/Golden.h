// Small golden images: a canvas compared pixel for pixel with tests/sys/vcl/gfx_golden/<name>.png.
// UPDATE_GOLDEN=1 rewrites the goldens; each run leaves its picture in test-artifacts/gfx/.
#pragma once

#include <string>

#include "sys/vcl/gfx/Canvas.h"

std::string GoldenPath(const std::string& name);
void CheckGolden(TMemoryCanvas* c, const std::string& name);
