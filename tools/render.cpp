// statmach-render: a form file drawn as the program would show it at start-up,
// without running anything and without a display, to PNG or SVG.
//   statmach-render FORM -o OUT.png|OUT.svg [--state NAME] [--design] [--scale N] [--coverage FILE]

#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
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
#include "platform/Stream/File.h"
#include "platform/Stream/FormData.h"
#include "platform/Stream/Filer.h"
#include "platform/WindowSystem.h"
#include "platform/backend/Headless.h"
#include "statmach/Statmach.h"
#include "cli/CommandLine.h"
#include "tools/SameFile.h"

using namespace platform;

namespace {

const cli::TProgram Program{
    .Name = "statmach-render",
    .Summary = "draws a form file to PNG or SVG without running it",
    .Synopsis = {"FORM -o OUT.png|OUT.svg [--state NAME] [--design] [--scale N] [--coverage FILE]"},
    .Description =
        "Draws the form file FORM as the program would show it at start-up, without running anything and "
        "without a display: to a PNG picture, or to SVG with the same figures and text. The output's name says "
        "which.",
    .Options = {{"-o", "OUT", "the picture to write: OUT.png or OUT.svg"},
                {"--state", "NAME", "shows NAME as its machine's current state"},
                {"--design", "", "draws the form as the designer shows it, with its grid"},
                {"--scale", "N", "every pixel N times in both directions, N from 1 to 16 (PNG)"},
                {"--coverage", "FILE", "draws a coverage file of this form over the diagram"}},
    .Exits = {{0, "the picture was written"},
              {1, "the form could not be read or drawn, or the picture not written"},
              {2, "a wrong command line"}},
    .SeeAlso = {"statmach-designer(1)", "statmach-export(1)"},
};

// The largest picture drawn: 128 Mi pixels, 512 MiB at four bytes a pixel.
// The demo's form at --scale 16 (10240 x 7680) and the largest window
// (8192 x 8192) at scale 1 fit; the largest window at scale 16 would take
// 64 GiB and is refused before anything is allocated.
constexpr int64_t MaxPicturePixels = int64_t{1} << 27;

int Fail(const std::string& What, int Status) {
    std::cerr << "statmach-render: " << What << "\n";
    if (Status == 2) std::cerr << cli::Usage(Program);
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
        if (auto Status = cli::AnswerStandard(Program, A)) {
            return *Status;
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
            if (*End || N < 1 || N > 16) return Fail("the scale must be a whole number from 1 to 16, not '" + Excerpt(argv[I]) + "'", 2);
            Scale = static_cast<int32_t>(N);
        } else if (!A.empty() && A[0] == '-') {
            return Fail("unknown argument '" + Excerpt(A) + "'", 2);
        } else if (Form.empty()) {
            Form = A;
        } else {
            return Fail("one form at a time ('" + Excerpt(A) + "')", 2);
        }
    }
    if (Form.empty() || Out.empty()) return Fail("a form and an output (-o) are needed", 2);
    const bool Svg = EndsWith(Out, ".svg");
    if (!Svg && !EndsWith(Out, ".png")) return Fail("the output's name must end in .png or .svg ('" + Excerpt(Out) + "')", 2);

    if (auto Why = tools::OutputIsAnInput(Out, {Form, CoverageFile.empty() ? std::string("-") : CoverageFile}))
        return Fail(*Why, 1);
    std::string Data;
    try {
        Data = ReadWholeFile(Form);
    } catch (const Exception& E) {
        return Fail(E.Message(), 1);
    }

    std::optional<statmach::TCoverage> Coverage;
    if (!CoverageFile.empty()) {
        try {
            Coverage = statmach::TCoverage::Load(CoverageFile);
        } catch (const Exception& E) {
            return Fail(E.Message(), 1);
        }
    }

    Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
    statmach::RegisterStatmachClasses();
    int Status = 0;
    auto* Root = new TForm(Application);
    {
        // Read as a designer reads it: nothing runs, every control shows,
        // classes that are not here stay as placeholders.
        Root->SetDesigning(true);
        TStoredForm Stored = DesignReadContext();
        Stored.LookOnly();  // a picture: nothing is written back
        std::unique_ptr<TFormDesigner> Designer;
        try {
            ReadComponentFromData(Root, Data, &Stored);
            if (!State.empty()) {
                auto* Wanted = dynamic_cast<statmach::TStateControl*>(Root->FindComponent(State));
                if (!Wanted || !Wanted->StateMachine()) throw Exception("there is no state " + Excerpt(State) + " on a machine");
                Wanted->StateMachine()->SetState(Wanted);
            }
            if (Coverage) {
                try {
                    Coverage->CheckAgainst(Root);
                } catch (const Exception& E) {
                    throw Exception(Excerpt(CoverageFile, 200) + ": " + E.Message());
                }
            }
            if (Design) Designer = std::make_unique<TFormDesigner>(Root);  // the grid is the designer's
            Root->Show();                    // as at start-up: the first control takes the focus
            const int64_t Width = WindowSide(Root->ClientWidth()), Height = WindowSide(Root->ClientHeight());
            if (Width == 0 || Height == 0)
                throw Exception("the form's client area is " + std::to_string(Root->ClientWidth()) + " x " +
                                std::to_string(Root->ClientHeight()) + " pixels: there is nothing to draw; " + Excerpt(Out, 200) +
                                " was not written");
            if (!Svg && Width * Scale * Height * Scale > MaxPicturePixels)
                throw Exception("the picture would be " + std::to_string(Width * Scale) + " x " + std::to_string(Height * Scale) +
                                " pixels, more than the " + std::to_string(MaxPicturePixels) +
                                " pixels (512 MiB) a picture may have; use a smaller --scale");
            if (Svg) {
                TSvgTarget Target(WindowSide(Root->ClientWidth()), WindowSide(Root->ClientHeight()));
                Root->PaintTo(Target);
                if (Coverage) {
                    TCanvas Over(Target);
                    statmach::PaintCoverage(Over, Root, *Coverage);
                }
                WriteFileReplacing(Out, Target.Document(Scale));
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
            Status = Fail(Excerpt(Form, 200) + ": " + E.PlaceText() + ": " + E.Message(), 1);
        } catch (const Exception& E) {
            Status = Fail(Excerpt(Form, 200) + ": " + E.Message(), 1);
        } catch (const std::bad_alloc&) {
            Status = Fail(Excerpt(Form, 200) + ": out of memory", 1);
        }
    }
    TObject::Free(Root);
    TObject::Free(Application);
    Application = nullptr;
    return Status;
}
