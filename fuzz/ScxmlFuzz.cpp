// Reading SCXML from any input: refused with a line and a message, or made a
// form. A form made of it loads as the designer loads it or is refused with
// an exception; one that loads exports to SCXML that reads back to a form
// whose export is the same again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Designer.h"
#include "statmach/Statmach.h"
#include "tools/DiagramText.h"

namespace {

// The SCXML of the top machine of the form Text (its sub-machines written
// inside it), or nothing when the form does not load.
bool ExportOf(const std::string& Text, std::string& Out) {
    auto* Designed = new platform::TForm(nullptr);
    bool Done = false;
    {
        platform::TFormDesigner Designer(Designed);
        try {
            Designer.Open(Text);
            std::vector<statmach::TStateMachine*> Machines;
            diagram_text::FindMachines(Designed, Machines);
            diagram_text::DropSubmachines(Machines);
            if (Machines.size() != 1) std::abort(); // an import makes one machine, and those its sub-states run
            std::vector<std::string> Warnings;
            Out =
                diagram_text::WriteMachine(diagram_text::fmScxml, Machines[0], &Designer.Stored(), Warnings);
            Done = true;
        } catch (const platform::Exception&) {
        }
    }
    platform::TObject::Free(Designed);
    return Done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static bool Registered = (statmach::RegisterStatmachClasses(), true);
    (void)Registered;
    std::string Input(reinterpret_cast<const char*>(Data), Size);
    // Flattening: refused with a message and a line, or a form.
    std::string Flat;
    std::vector<std::string> Notes;
    bool Flattened = false;
    try {
        Flat = diagram_text::ImportScxml(Input, nullptr, true, &Notes);
        Flattened = true;
    } catch (const diagram_text::TImportError& E) {
        if (E.Message.empty() || E.Line < 0) std::abort();
    }
    std::string Form;
    try {
        Form = diagram_text::ImportScxml(Input);
    } catch (const diagram_text::TImportError& E) {
        if (E.Message.empty() || E.Line < 0) std::abort();
        platform::Application->Reset();
        return 0;
    }
    // A form of one machine had no compound state: flattening changes nothing.
    const bool OneMachine = Form.find(": TStateMachine\n") == Form.rfind(": TStateMachine\n");
    if (OneMachine && (!Flattened || Flat != Form || !Notes.empty())) std::abort();
    std::string First, Second;
    if (ExportOf(Form, First)) {
        std::string Again;
        try {
            Again = diagram_text::ImportScxml(First);
        } catch (const diagram_text::TImportError&) {
            std::abort(); // our own export must read back
        }
        if (!ExportOf(Again, Second) || Second != First) std::abort();
    }
    platform::Application->Reset();
    return 0;
}
