// Reading a coverage file from any input: refused with an exception or read.
// What is read writes back to text that reads to the same coverage; merged
// with itself no count gets smaller; checked against the demo's form it is
// refused or it summarizes and draws over the form.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Designer.h"
#include "platform/Graphics/Canvas.h"
#include "platform/Graphics/Surface.h"
#include "platform/Stream/Filer.h"
#include "statmach/Coverage.h"
#include "statmach/Statmach.h"

namespace {

platform::TForm* DemoForm() {
    static platform::TForm* Form = [] {
        statmach::RegisterStatmachClasses();
        std::ifstream In(STATMACH_SOURCE_DIR "/demo/Unit1.dfm", std::ios::binary);
        std::string Text{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
        auto* F = new platform::TForm(nullptr);
        // Read as the designer and statmach-render read it: the form's own
        // class need not be registered; the form reads, or the fuzzer cannot start.
        platform::TFormDesigner(F).Open(Text);
        return F;
    }();
    return Form;
}

bool Same(const statmach::TCoverage& A, const statmach::TCoverage& B) {
    return A.FormName == B.FormName && A.States == B.States && A.Connectors == B.Connectors;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    platform::TForm* Form = DemoForm();
    statmach::TCoverage Coverage;
    try {
        Coverage = statmach::TCoverage::Read(std::string_view(reinterpret_cast<const char*>(Data), Size));
    } catch (const platform::Exception&) {
        return 0;
    }
    if (!Same(statmach::TCoverage::Read(Coverage.Write()), Coverage)) std::abort();

    statmach::TCoverage Twice = Coverage;
    Twice.Merge(Coverage);
    for (const auto& [Name, Count] : Coverage.States)
        if (Twice.StateCount(Name) < Count) std::abort();
    for (const auto& [Key, Count] : Coverage.Connectors)
        if (Twice.ConnectorCount(Key.Owner, Key.Index, Key.Target) < Count) std::abort();

    try {
        Coverage.CheckAgainst(Form);
    } catch (const platform::Exception&) {
        return 0;
    }
    (void)statmach::Summarize(Form, Coverage).Text();
    platform::TSurface Picture(Form->Width(), Form->Height());
    platform::TCanvas Over(Picture);
    statmach::PaintCoverage(Over, Form, Coverage);
    return 0;
}
