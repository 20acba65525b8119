#pragma once
// The SDL2 window system: a real window per top-level form.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <memory>
#include <string>

#include "platform/WindowSystem.h"

union SDL_Event;

namespace platform {

// The one translation of SDL input into the platform's: a mouse button,
// motion or key event becomes an input message for the window SDL knows by
// WindowId, its shift state set here and nowhere else. False for an event
// that is no such input (window events, quit, text...). Whoever hosts forms
// in an SDL window of its own (the designer) uses this too.
bool TranslateSdlInput(const SDL_Event& Event, TInputMessage& Out, uint32_t& WindowId);

// Opens the SDL2 window system, or returns nil with the reason in Why when no
// display can be opened.
std::unique_ptr<TWindowSystem> OpenSdlWindowSystem(std::string& Why);

} // namespace platform
