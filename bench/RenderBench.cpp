// Repainting whole diagrams against filling the same surface once with a
// plain colour, and computing routes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "LargeDiagram.h"
#include "Unit1.h"
#include "Wiring.h"
#include "platform/Application.h"
#include "platform/Designer.h"
#include "platform/Graphics/Canvas.h"
#include "platform/backend/Headless.h"
#include "statmach/Statmach.h"

using namespace platform;
using namespace statmach;

namespace {

void Repaint(TCustomForm* Form) {
    Form->Invalidate();
    Form->PaintNow();
}

void RepaintDemoForm(benchmark::State& State) {
    RegisterStatmachClasses();
    RegisterUnit1();
    auto* F = new TFormDemo(Application);
    F->ReadFormResource();
    F->Show();
    F->StateMachine1->Show();
    Repaint(F);
    for (auto _ : State) Repaint(F);
    State.SetItemsProcessed(State.iterations());
    TObject::Free(F);
}
BENCHMARK(RepaintDemoForm)->Unit(benchmark::kMicrosecond);

using bench::MakeLargeDiagram;

void RepaintLargeDiagram(benchmark::State& State) {
    RegisterStatmachClasses();
    TForm* F = MakeLargeDiagram();
    Repaint(F);
    for (auto _ : State) Repaint(F);
    State.SetItemsProcessed(State.iterations());
    TObject::Free(F);
}
BENCHMARK(RepaintLargeDiagram)->Unit(benchmark::kMillisecond);

// One frame of dragging a control in the form designer on the 1,000-control
// diagram: the pointer moves, the control follows through its setter, the
// form repaints what that dirtied. Frames per second = 1 / this.
void DesignerDragFrame(benchmark::State& State) {
    RegisterStatmachClasses();
    TForm* F = MakeLargeDiagram();
    auto* Designer = new TFormDesigner(F);
    auto& Headless = dynamic_cast<THeadlessWindowSystem&>(Application->WindowSystem());
    auto* Dragged = static_cast<TControl*>(F->FindComponent("S420"));
    TPoint P = Dragged->ClientToForm({10, 10});
    Headless.MouseDown(F, P.X, P.Y);
    Application->ProcessMessages();
    int32_t Step = 0;
    for (auto _ : State) {
        ++Step;
        Headless.MouseMove(F, P.X + 8 * (Step % 20), P.Y + 4 * (Step % 10), {ssLeft});
        Application->ProcessMessages();  // delivers the move and paints what it dirtied
    }
    Headless.MouseUp(F, P.X, P.Y);
    Application->ProcessMessages();
    State.counters["fps"] = benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
    delete Designer;
    TObject::Free(F);
}
BENCHMARK(DesignerDragFrame)->Unit(benchmark::kMillisecond);

// One frame of a wiring drag on the same diagram: the rubber line follows the
// pointer from a state's port over other states, the pointer shape says
// whether each could be wired, and the form repaints around the line.
void DesignerWireFrame(benchmark::State& State) {
    RegisterStatmachClasses();
    TForm* F = MakeLargeDiagram();
    auto* Designer = new TFormDesigner(F);
    auto* Wiring = new designer::TWiring(*Designer);
    auto& Headless = dynamic_cast<THeadlessWindowSystem&>(Application->WindowSystem());
    auto* Source = static_cast<TStateControl*>(F->FindComponent("S420"));
    Designer->Select(Source);
    Application->ProcessMessages();
    const TPoint Port = designer::TWiring::PortOf(Source);
    Headless.MouseDown(F, Port.X, Port.Y);
    Application->ProcessMessages();
    if (!Wiring->Wiring()) State.SkipWithError("the press on the port started no wiring");
    int32_t Step = 0;
    for (auto _ : State) {
        ++Step;
        Headless.MouseMove(F, Port.X + 12 * (Step % 30), Port.Y + 9 * (Step % 20), {ssLeft});
        Application->ProcessMessages();
    }
    Headless.MouseUp(F, Port.X, Port.Y);
    Application->ProcessMessages();
    State.counters["fps"] = benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
    delete Wiring;
    delete Designer;
    TObject::Free(F);
}
BENCHMARK(DesignerWireFrame)->Unit(benchmark::kMillisecond);

void FillSurface(benchmark::State& State) {
    TSurface S(static_cast<int32_t>(State.range(0)), static_cast<int32_t>(State.range(1)));
    TCanvas C(S);
    C.Brush()->SetColor(clBtnFace);
    for (auto _ : State) {
        C.FillRect({0, 0, S.Width(), S.Height()});
        benchmark::DoNotOptimize(S.Pixels());
    }
}
BENCHMARK(FillSurface)->Args({378, 265})->Args({4000, 3000})->Unit(benchmark::kMicrosecond);

void GetLines(benchmark::State& State) {
    auto* F = new TForm(Application);
    auto* M = new TStateMachine(F);
    M->SetParent(F);
    auto* A = new TStateNode(F);
    A->SetParent(M);
    auto* B = new TStateNode(F);
    B->SetParent(M);
    A->SetBounds(124, 92, 69, 35);
    B->SetBounds(18, 60, 72, 33);
    A->SetDefaultTransition(B);
    TConnectorLines L;
    uint64_t Before = bench::AllocationCount();
    int32_t Path = 0;
    for (auto _ : State) {
        A->DefaultConnector()->SetPath(static_cast<TStatePath>(Path++ % 6));
        benchmark::DoNotOptimize(A->DefaultConnector()->GetLines(L));
        benchmark::DoNotOptimize(L);
    }
    State.counters["allocs"] = static_cast<double>(bench::AllocationCount() - Before);
    TObject::Free(F);
}
BENCHMARK(GetLines);

} // namespace


#ifdef STATMACH_HAVE_CAIRO
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// The 1,000-control diagram as Cairo draws it: the same rectangles, diamonds,
// ellipses, routes with arrow heads and captions, taken from the diagram once,
// on an image surface of the same size with antialiasing off and the same
// face through Cairo's FreeType font face.
struct TScene {
    struct TShape {
        int Kind;  // 0 box, 1 diamond, 2 ellipse
        TRect R;
        std::string Text;
    };
    std::vector<TShape> Shapes;
    std::vector<std::array<TPoint, 5>> Routes;
    int32_t Width = 0, Height = 0;
};

TScene SceneOf(TForm* F) {
    TScene S;
    S.Width = F->ClientWidth();
    S.Height = F->ClientHeight();
    for (int32_t I = 0; I < F->ComponentCount(); ++I) {
        auto* C = dynamic_cast<TStateControl*>(F->Components(I));
        if (!C) continue;
        const int Kind = dynamic_cast<TStateBoolean*>(C) ? 1 : dynamic_cast<TStateLink*>(C) ? 2 : 0;
        const TPoint O = C->StateMachine()->ClientToForm({0, 0});
        TRect R = C->BoundsRect();
        S.Shapes.push_back({Kind, {R.Left + O.X, R.Top + O.Y, R.Right + O.X, R.Bottom + O.Y}, C->GetHint()});
        for (int32_t K = 0; K < C->ConnectorCount(); ++K) {
            TConnectorLines L;
            if (!C->Connectors(K)->GetLines(L)) continue;
            for (TPoint& P : L) P = {P.X + O.X, P.Y + O.Y};
            S.Routes.push_back(L);
        }
    }
    return S;
}

FT_Face ArialFace(FT_Library Library) {
    FcInit();
    FcPattern* P = FcNameParse(reinterpret_cast<const FcChar8*>("Arial"));
    FcConfigSubstitute(nullptr, P, FcMatchPattern);
    FcDefaultSubstitute(P);
    FcResult Result;
    FcPattern* Match = FcFontMatch(nullptr, P, &Result);
    FcChar8* File = nullptr;
    FT_Face Face = nullptr;
    if (Match && FcPatternGetString(Match, FC_FILE, 0, &File) == FcResultMatch)
        FT_New_Face(Library, reinterpret_cast<const char*>(File), 0, &Face);
    if (Match) FcPatternDestroy(Match);
    FcPatternDestroy(P);
    return Face;
}

void DrawScene(cairo_t* Cr, const TScene& S) {
    cairo_set_source_rgb(Cr, 0.94, 0.94, 0.94);
    cairo_paint(Cr);
    cairo_set_line_width(Cr, 1);
    for (const TScene::TShape& Sh : S.Shapes) {
        const double X = Sh.R.Left + 0.5, Y = Sh.R.Top + 0.5, W = Sh.R.Width() - 1, H = Sh.R.Height() - 1;
        if (Sh.Kind == 0) {
            cairo_set_source_rgb(Cr, 0.5, 0.5, 0.5);  // shadow
            cairo_rectangle(Cr, X + 3, Y + 3, W - 3, H - 3);
            cairo_fill(Cr);
            cairo_rectangle(Cr, X, Y, W - 3, H - 3);
        } else if (Sh.Kind == 1) {
            cairo_move_to(Cr, X + W / 2, Y);
            cairo_line_to(Cr, X + W, Y + H / 2);
            cairo_line_to(Cr, X + W / 2, Y + H);
            cairo_line_to(Cr, X, Y + H / 2);
            cairo_close_path(Cr);
        } else {
            cairo_save(Cr);
            cairo_translate(Cr, X + W / 2, Y + H / 2);
            cairo_scale(Cr, W / 2, H / 2);
            cairo_arc(Cr, 0, 0, 1, 0, 6.283185307);
            cairo_restore(Cr);
        }
        cairo_set_source_rgb(Cr, 1, 1, 1);
        cairo_fill_preserve(Cr);
        cairo_set_source_rgb(Cr, 0, 0, 0);
        cairo_stroke(Cr);
        cairo_text_extents_t E;
        cairo_text_extents(Cr, Sh.Text.c_str(), &E);
        cairo_move_to(Cr, X + (W - E.x_advance) / 2, Y + H / 2 + 4);
        cairo_show_text(Cr, Sh.Text.c_str());
    }
    for (const auto& L : S.Routes) {
        cairo_move_to(Cr, L[0].X + 0.5, L[0].Y + 0.5);
        for (size_t K = 1; K < L.size(); ++K) cairo_line_to(Cr, L[K].X + 0.5, L[K].Y + 0.5);
        cairo_stroke(Cr);
        // The arrow head at the end, pointing along the last segment.
        const TPoint A = L[3], B = L[4];
        const double DX = B.X - A.X, DY = B.Y - A.Y, N = std::max(1.0, std::sqrt(DX * DX + DY * DY));
        const double UX = DX / N, UY = DY / N;
        cairo_move_to(Cr, B.X, B.Y);
        cairo_line_to(Cr, B.X - 7 * UX + 3 * UY, B.Y - 7 * UY - 3 * UX);
        cairo_line_to(Cr, B.X - 7 * UX - 3 * UY, B.Y - 7 * UY + 3 * UX);
        cairo_close_path(Cr);
        cairo_fill(Cr);
    }
}

void CairoLargeDiagram(benchmark::State& State) {
    RegisterStatmachClasses();
    TForm* F = MakeLargeDiagram();
    Application->ProcessMessages();
    const TScene S = SceneOf(F);
    TObject::Free(F);
    FT_Library Library;
    FT_Init_FreeType(&Library);
    FT_Face Face = ArialFace(Library);
    if (!Face) {
        State.SkipWithError("no face for Arial");
        return;
    }
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, S.Width, S.Height);
    cairo_t* Cr = cairo_create(Surface);
    cairo_set_antialias(Cr, CAIRO_ANTIALIAS_NONE);
    cairo_font_face_t* CairoFace = cairo_ft_font_face_create_for_ft_face(Face, 0);
    cairo_set_font_face(Cr, CairoFace);
    cairo_set_font_size(Cr, 11);
    cairo_font_options_t* Options = cairo_font_options_create();
    cairo_font_options_set_antialias(Options, CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(Cr, Options);
    DrawScene(Cr, S);
    for (auto _ : State) {
        DrawScene(Cr, S);
        cairo_surface_flush(Surface);
    }
    State.SetItemsProcessed(State.iterations());
    cairo_font_options_destroy(Options);
    cairo_destroy(Cr);
    cairo_surface_destroy(Surface);
    cairo_font_face_destroy(CairoFace);
    FT_Done_Face(Face);
    FT_Done_FreeType(Library);
}
BENCHMARK(CairoLargeDiagram)->Unit(benchmark::kMillisecond);

// Cairo filling the same surface with one colour.
void CairoFillSurface(benchmark::State& State) {
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(State.range(0)),
                                                          static_cast<int>(State.range(1)));
    cairo_t* Cr = cairo_create(Surface);
    cairo_set_source_rgb(Cr, 0.94, 0.94, 0.94);
    for (auto _ : State) {
        cairo_paint(Cr);
        cairo_surface_flush(Surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(Surface));
    }
    cairo_destroy(Cr);
    cairo_surface_destroy(Surface);
}
BENCHMARK(CairoFillSurface)->Args({378, 265})->Args({4000, 3000})->Unit(benchmark::kMicrosecond);

} // namespace
#endif
