#pragma once
// Pictures as PNG files.

#include <string>

#include "platform/Graphics/Surface.h"

namespace platform {

// Writes the surface as an RGB PNG file; raises an Exception on failure.
void SavePng(const TSurface& Surface, const std::string& Path);
// Reads a PNG file written by SavePng (or any 8-bit RGB/RGBA PNG).
TSurface LoadPng(const std::string& Path);

} // namespace platform
