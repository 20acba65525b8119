#pragma once
// The palette: the component classes a form can be given, page by page, as
// the components' RegisterComponents hands them over.

#include <string>
#include <vector>

namespace designer {

struct TPalettePage {
    std::string Name;
    std::vector<std::string> Classes;
};

// Every page and its classes, in registration order.
const std::vector<TPalettePage>& Palette();
// Registers the component classes on their pages (once).
void RegisterPalette();

} // namespace designer
