#pragma once
// The SDL2 window system: a real window per top-level form.

#include <memory>
#include <string>

#include "platform/WindowSystem.h"

namespace platform {

// Opens the SDL2 window system, or returns nil with the reason in Why when no
// display can be opened.
std::unique_ptr<TWindowSystem> OpenSdlWindowSystem(std::string& Why);

} // namespace platform
