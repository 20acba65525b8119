#pragma once
// Pictures as PNG files.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <string>

#include "platform/Graphics/Surface.h"

namespace platform {

// The surface as the bytes of an RGB PNG file; an empty surface raises.
std::string EncodePng(const TSurface& Surface);
// Writes the surface as an RGB PNG file, replacing Path only once the whole
// picture is written (see WriteFileReplacing); raises an Exception on failure.
void SavePng(const TSurface& Surface, const std::string& Path);
// Reads a PNG file written by SavePng (or any 8-bit RGB/RGBA PNG).
TSurface LoadPng(const std::string& Path);

} // namespace platform
