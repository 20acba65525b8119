#pragma once
// The designer's window: SDL2 with the chrome drawn by Dear ImGui (menu bar,
// palette, component tree, object inspector, status line, dialogs) and the
// designed form drawn by the platform into its own area. The form lives on
// the form host, a window system of its own: mouse and keys over that area
// reach the form through the platform's input queue, as a script's do.

#include <string>

#include "FormHost.h"
#include "Session.h"

namespace designer {

// Runs the window until the user quits; returns the program's exit status.
// Why is set when no window can be opened (then nothing ran).
// F12 writes a picture of the window to ScreenshotPath.
// Host is the window system the session's form was made on.
int RunWindow(TSession& Session, TFormAreaWindowSystem& Host, std::string& Why, const std::string& ScreenshotPath);

} // namespace designer
