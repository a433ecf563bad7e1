// Random bytes from the system. Fuzz targets replace the source so that what a run keeps
// depends on its seed alone.
#pragma once

#include <cstddef>
#include <functional>

namespace os {

// Fills out with n random bytes; false when the system source cannot be read.
bool RandomBytes(void* out, std::size_t n);

// A seed for a pseudo-random generator, taken from the same source.
unsigned RandomSeed();

using TRandomSource = std::function<void(void* out, std::size_t n)>;
// Installs a source and returns the previous one; an empty one restores the system's.
TRandomSource SetRandomSource(TRandomSource source);

}  // namespace os
