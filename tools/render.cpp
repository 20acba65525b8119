// statmach-render: a form file drawn as the program would show it at start-up,
// without running anything and without a display, to PNG or SVG.
//   statmach-render FORM -o OUT.png|OUT.svg [--state NAME] [--design] [--scale N] [--coverage FILE]

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Controls/Placeholder.h"
#include "platform/Encoding.h"
#include "platform/Designer.h"
#include "platform/Graphics/Canvas.h"
#include "platform/Graphics/Png.h"
#include "platform/Graphics/SvgTarget.h"
#include "platform/Stream/FormData.h"
#include "platform/Stream/Filer.h"
#include "platform/WindowSystem.h"
#include "platform/backend/Headless.h"
#include "statmach/Statmach.h"

using namespace platform;

namespace {

const char* const Usage =
    "usage: statmach-render FORM -o OUT.png|OUT.svg [--state NAME] [--design] [--scale N] [--coverage FILE]\n"
    "  --coverage FILE   draws a coverage file of this form over the diagram\n";


int Fail(const std::string& What, int Status) {
    std::cerr << "statmach-render: " << What << "\n";
    if (Status == 2) std::cerr << Usage;
    return Status;
}

// Every pixel Scale times in both directions.
TSurface Enlarged(const TSurface& S, int32_t Scale) {
    if (Scale == 1) return S;
    TSurface Out(S.Width() * Scale, S.Height() * Scale);
    for (int32_t Y = 0; Y < Out.Height(); ++Y)
        for (int32_t X = 0; X < Out.Width(); ++X) Out.SetPixel(X, Y, S.Pixel(X / Scale, Y / Scale));
    return Out;
}

} // namespace

int main(int argc, char** argv) {
    std::string Form, Out, State, CoverageFile;
    bool Design = false;
    int32_t Scale = 1;
    for (int I = 1; I < argc; ++I) {
        std::string A = argv[I];
        if (A == "--version") {
            std::cout << "statmach-render " << STATMACH_VERSION << '\n';
            return 0;
        }
        if (A == "--help" || A == "-h") {
            std::cout << Usage;
            return 0;
        } else if (A == "-o" && I + 1 < argc) {
            Out = argv[++I];
        } else if (A == "--state" && I + 1 < argc) {
            State = argv[++I];
        } else if (A == "--coverage" && I + 1 < argc) {
            CoverageFile = argv[++I];
        } else if (A == "--design") {
            Design = true;
        } else if (A == "--scale" && I + 1 < argc) {
            char* End = nullptr;
            long N = std::strtol(argv[++I], &End, 10);
            if (*End || N < 1 || N > 16) return Fail(std::string("the scale must be a whole number from 1 to 16, not '") + argv[I] + "'", 2);
            Scale = static_cast<int32_t>(N);
        } else if (!A.empty() && A[0] == '-') {
            return Fail("unknown argument '" + A + "'", 2);
        } else if (Form.empty()) {
            Form = A;
        } else {
            return Fail("one form at a time ('" + A + "')", 2);
        }
    }
    if (Form.empty() || Out.empty()) return Fail("a form and an output (-o) are needed", 2);
    const bool Svg = EndsWith(Out, ".svg");
    if (!Svg && !EndsWith(Out, ".png")) return Fail("the output's name must end in .png or .svg ('" + Out + "')", 2);

    std::ifstream In(Form, std::ios::binary);
    if (!In) return Fail(Form + ": " + std::strerror(errno), 1);
    std::string Data{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};

    Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
    statmach::RegisterStatmachClasses();
    int Status = 0;
    auto* Root = new TForm(Application);
    {
        // Read as a designer reads it: nothing runs, every control shows,
        // classes that are not here stay as placeholders.
        Root->SetDesigning(true);
        TStoredForm Stored = DesignReadContext();
        std::unique_ptr<TFormDesigner> Designer;
        try {
            ReadComponentFromData(Root, Data, &Stored);
            if (!State.empty()) {
                auto* Wanted = dynamic_cast<statmach::TStateControl*>(Root->FindComponent(State));
                if (!Wanted || !Wanted->StateMachine()) throw Exception("there is no state " + State + " on a machine");
                Wanted->StateMachine()->SetState(Wanted);
            }
            std::optional<statmach::TCoverage> Coverage;
            if (!CoverageFile.empty()) {
                Coverage = statmach::TCoverage::Load(CoverageFile);
                try {
                    Coverage->CheckAgainst(Root);
                } catch (const Exception& E) {
                    throw Exception(CoverageFile + ": " + E.Message());
                }
            }
            if (Design) Designer = std::make_unique<TFormDesigner>(Root);  // the grid is the designer's
            Root->Show();                    // as at start-up: the first control takes the focus
            if (Svg) {
                TSvgTarget Target(WindowSide(Root->ClientWidth()), WindowSide(Root->ClientHeight()));
                Root->PaintTo(Target);
                if (Coverage) {
                    TCanvas Over(Target);
                    statmach::PaintCoverage(Over, Root, *Coverage);
                }
                std::ofstream File(Out, std::ios::binary | std::ios::trunc);
                File << Target.Document(Scale);
                if (!File) throw Exception("cannot write " + Out);
            } else {
                TSurface Picture(WindowSide(Root->ClientWidth()), WindowSide(Root->ClientHeight()), clBtnFace);
                Root->PaintTo(Picture.Target());
                if (Coverage) {
                    TCanvas Over(Picture);
                    statmach::PaintCoverage(Over, Root, *Coverage);
                }
                SavePng(Enlarged(Picture, Scale), Out);
            }
        } catch (const EReadError& E) {
            Status = Fail(Form + ": " + E.PlaceText() + ": " + E.Message(), 1);
        } catch (const Exception& E) {
            Status = Fail(Form + ": " + E.Message(), 1);
        }
    }
    TObject::Free(Root);
    TObject::Free(Application);
    Application = nullptr;
    return Status;
}
