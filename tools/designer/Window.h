#pragma once
// The designer's window: SDL2 with the chrome drawn by Dear ImGui (menu bar,
// palette, component tree, object inspector, status line, dialogs) and the
// designed form drawn by the platform into its own area. Mouse and keys over
// that area go through the same headless input path as a script's.

#include <string>

#include "Session.h"

namespace designer {

// Runs the window until the user quits; returns the program's exit status.
// Why is set when no window can be opened (then nothing ran).
// F12 writes a picture of the window to ScreenshotPath.
int RunWindow(TSession& Session, std::string& Why, const std::string& ScreenshotPath);

} // namespace designer
