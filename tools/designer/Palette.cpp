/*
 * Gathers the registered component classes into one list of pages, filled by a callback during the
 * single registration pass and read by the palette's drawing.
 */
#include "Palette.h"

#include <algorithm>

#include "platform/Designer.h"
#include "platform/Reflection.h"
#include "statmach/Statmach.h"

namespace designer {

using namespace platform;

namespace {

std::vector<TPalettePage>& Pages() {
    static std::vector<TPalettePage> P;
    return P;
}

} // namespace

const std::vector<TPalettePage>& Palette() { return Pages(); }

void RegisterPalette() {
    // A second pass would append every class again, since the callback checks for no duplicates.
    static bool Done = false;
    if (Done) return;
    Done = true;
    statmach::RegisterStatmachClasses();
    // Set before the registrations below, which report through it.
    SetRegisterComponentsProc([](const std::string& Page, const std::vector<const TClassInfo*>& Classes) {
        auto It = std::find_if(Pages().begin(), Pages().end(), [&](const TPalettePage& P) { return P.Name == Page; });
        // Inserting may reallocate, so It is taken anew.
        if (It == Pages().end()) It = Pages().insert(Pages().end(), {Page, {}});
        for (const TClassInfo* C : Classes) It->Classes.emplace_back(C->Name());
    });
    statmach::Register();
    RegisterComponents("Logic", {&statmach::TStateSubmachine::StaticClass()});
    RegisterStandardComponents();
}

} // namespace designer
