// A crosswalk designed in the designer (crosswalk.dfm). statmach_add_forms
// writes its base class, TCrosswalkBase, with a field per component and a
// handler per event, and embeds the form; crosswalk.h gives the handlers
// their bodies. Two pedestrians cross, then the machine stops.
//   crosswalk [--headless]

#include <cstring>
#include <iostream>
#include <memory>

#include "crosswalk.h"
#include "platform/Application.h"
#include "platform/backend/Headless.h"
#include "platform/backend/Sdl.h"

using namespace platform;
using namespace statmach;

int main(int argc, char** argv) {
    bool Headless = argc > 1 && std::strcmp(argv[1], "--headless") == 0;
    std::string Why;
    std::unique_ptr<TWindowSystem> Window = Headless ? nullptr : OpenSdlWindowSystem(Why);
    if (Window)
        Application->SetWindowSystem(std::move(Window));
    else
        Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
    RegisterStatmachClasses();

    TCrosswalk* Form = nullptr;
    try {
        Application->CreateForm(Form);  // reads the embedded form, binding fields and handlers
    } catch (const Exception& E) {
        std::cerr << "crosswalk: " << E.Message() << '\n';
        return 1;
    }
    Form->Show();
    Form->Machine->Execute();
    Application->Run();  // in a window until it is closed; headless, until the run is over
    TObject::Free(Form);
    return 0;
}
