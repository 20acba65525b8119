#pragma once
// A surface that holds part of a larger picture (the part of a designed form
// that shows): its pixel (0, 0) is the picture's point Origin, its target's
// extent begins there, and figures drawn on it are given in the picture's
// coordinates, so that they come out the same pixels as on a surface of the
// whole picture.
// Threads: everything here belongs to the thread that runs the loop.

#include "platform/Graphics/Surface.h"

namespace platform {

// Where Surface's pixel (0, 0) lies in the picture it holds part of; (0, 0)
// forgets it. A surface given another origin is given (0, 0) back before it
// is destroyed.
void SetSurfaceOrigin(const TSurface& Surface, TPoint Origin);
// Surface's origin: (0, 0) for every surface not given another.
TPoint SurfaceOrigin(const TSurface& Surface);

} // namespace platform
