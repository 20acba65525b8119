// Repainting whole diagrams against filling the same surface once with a
// plain colour, and computing routes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "LargeDiagram.h"
#include "Unit1.h"
#include "Session.h"
#include "Wiring.h"
#include "platform/Application.h"
#include "platform/Designer.h"
#include "platform/Graphics/Canvas.h"
#include "platform/Graphics/Png.h"
#include "platform/Stream/Filer.h"
#include "platform/backend/Headless.h"
#include "statmach/Statmach.h"

using namespace platform;
using namespace statmach;

namespace {

// Invalidating first makes PaintNow redraw the whole form, not just what happened to be dirty, so
// every call does the same work.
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
    // Work that only a first paint does stays out of the timed loop.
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
    // Painted before the loop so that the surface already holds the picture when it may be saved
    // below, and so that the first paint is not timed.
    Repaint(F);
    // The picture, to set beside Cairo's (CAIRO_SCENE_PNG).
    if (const char* Png = std::getenv("OUR_SCENE_PNG")) SavePng(*F->Surface(), Png);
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
    // S420 is a TStateNode, since 420 % 5 is 0. In the grid of 40 columns it stands in column 20,
    // row 10, with its corner at (1980, 1170).
    auto* Dragged = static_cast<TControl*>(F->FindComponent("S420"));
    // A point 10 pixels inside the control, turned into form coordinates, because the mouse calls
    // take positions on the form.
    TPoint P = Dragged->ClientToForm({10, 10});
    Headless.MouseDown(F, P.X, P.Y);
    Application->ProcessMessages();
    int32_t Step = 0;
    for (auto _ : State) {
        ++Step;
        // The offsets go round, so the control keeps moving but stays near its place: X runs from
        // 0 to 152 and Y from 0 to 36. Step 19 gives (152, 36), step 20 gives (0, 0). Neighbouring
        // steps always differ, so no frame repeats the position before it.
        Headless.MouseMove(F, P.X + 8 * (Step % 20), P.Y + 4 * (Step % 10), {ssLeft});
        Application->ProcessMessages();  // delivers the move and paints what it dirtied
    }
    Headless.MouseUp(F, P.X, P.Y);
    Application->ProcessMessages();
    // kIsRate makes the library divide the count by the measured time when it reports.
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
    // The source is selected, and the messages that causes are handled, before the port is
    // pressed, so none of that work falls into the timed frames.
    Designer->Select(Source);
    Application->ProcessMessages();
    const TPoint Port = designer::TWiring::PortOf(Source);
    Headless.MouseDown(F, Port.X, Port.Y);
    Application->ProcessMessages();
    // A press that missed the port would leave the loop timing something other than a wiring drag.
    // After SkipWithError the loop runs no iterations, and the clean-up below still happens.
    if (!Wiring->Wiring()) State.SkipWithError("the press on the port started no wiring");
    int32_t Step = 0;
    for (auto _ : State) {
        ++Step;
        // The line reaches up to 12 * 29 = 348 pixels across and 9 * 19 = 171 down. With columns
        // 98 and rows 115 apart, it passes over several neighbouring states.
        Headless.MouseMove(F, Port.X + 12 * (Step % 30), Port.Y + 9 * (Step % 20), {ssLeft});
        Application->ProcessMessages();
    }
    // Released at the port where the drag began, not over whichever state the last step had
    // reached.
    Headless.MouseUp(F, Port.X, Port.Y);
    Application->ProcessMessages();
    State.counters["fps"] = benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
    // Taken down in the reverse order of creation: the wiring was built on the designer, and the
    // designer on the form.
    delete Wiring;
    delete Designer;
    TObject::Free(F);
}
BENCHMARK(DesignerWireFrame)->Unit(benchmark::kMillisecond);

// What the designer's problems cost after a change on the 1,000-control
// diagram: the edit itself (a move, one undo step) is not timed. mode 0: the
// checks found again; 1: that and the repaint the change asks for, badges
// included (what the window shows next); 2: the same repaint with the badges
// hidden, to compare.
void DesignerProblemsAfterAChange(benchmark::State& State) {
    RegisterStatmachClasses();
    TForm* F = MakeLargeDiagram();
    // The session opens a form from text, so the diagram is written out and the first form freed;
    // the edits below act on the session's own form.
    const std::string Text = WriteComponentToText(F);
    TObject::Free(F);
    designer::TSession Session;
    Session.OpenData(Text, "large.dfm");
    const int64_t Mode = State.range(0);
    Session.SetProblemsShown(Mode != 2);
    int32_t Step = 0;
    size_t Found = 0;
    for (auto _ : State) {
        State.PauseTiming();
        // Left goes round from 20 to 172, and each value differs from the last, so every edit is a
        // real change: step 19 gives 172, step 20 gives 20, step 21 gives 28.
        Session.SetProperty("S420.Left=" + std::to_string(20 + 8 * (++Step % 20)));
        State.ResumeTiming();
        // Mode 2 does not ask for the problems, so Found stays 0 and its counter reads 0.
        if (Mode != 2) Found = Session.Problems().size();
        // There is no Invalidate here, unlike in Repaint: the paint covers what the edit left
        // dirty, not the whole form.
        if (Mode != 0) Session.Form()->PaintNow();
    }
    State.counters["problems"] = static_cast<double>(Found);
}
BENCHMARK(DesignerProblemsAfterAChange)->Arg(0)->Arg(1)->Arg(2)->ArgName("mode")->Unit(benchmark::kMillisecond);

void FillSurface(benchmark::State& State) {
    TSurface S(static_cast<int32_t>(State.range(0)), static_cast<int32_t>(State.range(1)));
    TCanvas C(S);
    C.Brush()->SetColor(clBtnFace);
    for (auto _ : State) {
        C.FillRect({0, 0, S.Width(), S.Height()});
        // Marks the pixels as used, so that the compiler cannot drop the fill.
        benchmark::DoNotOptimize(S.Pixels());
    }
}
// 4000 x 3000 is the client size of the 1,000-control diagram, so this time can be set directly
// against RepaintLargeDiagram.
BENCHMARK(FillSurface)->Args({378, 265})->Args({4000, 3000})->Unit(benchmark::kMicrosecond);

// Times the route computation alone: two joined states on a form that is never shown or painted.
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
    // Read after the set-up, so the counter leaves out what building the form allocated. It is a
    // total for the whole loop, not a figure per call. L lives outside the loop, so the same
    // object takes every result.
    uint64_t Before = bench::AllocationCount();
    int32_t Path = 0;
    for (auto _ : State) {
        // Goes through the values 0 to 5 in turn, so each call finds a different path setting from
        // the one before and the time is an average over all six.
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

#include "platform/Graphics/FontEngine.h"

namespace {

// The 1,000-control diagram as Cairo draws it: every figure and every line of
// text our canvas hands its target when the form paints (shadows, frames and
// panels in their colours, pen widths, captions in their colours and weights,
// routes with their arrow heads), recorded once and drawn again by Cairo on an
// image surface of the same size, figures aliased as ours are, text
// antialiased in grey as ours is, each figure cut to the clip it was drawn
// with where it would cross it. What differs: Cairo's own rasterizing rules
// (where a pixel of an aliased edge falls), its glyph rendering of the same
// face, and no pen modes other than copy (the diagram uses none).
struct TRecorded {
    // The kind decides which fields count: polylines and polygons use Points, the box figures use
    // R, and a text line uses only the left top corner of R as its position.
    enum TKind { Polyline, Polygon, Rectangle, RoundRect, FillRect, TextLine } Kind = Polyline;
    std::vector<TPoint> Points;  // target coordinates
    TRect R{};                   // target coordinates
    // The full width and height of the corner ellipse; DrawRecorded halves them to get the radii.
    int32_t CornerW = 0, CornerH = 0;
    uint32_t PenColor = 0, BrushColor = 0, FontColor = 0;
    int32_t PenWidth = 1;
    bool PenClear = false, PenInside = false, PenDotted = false, BrushClear = false;
    bool Bold = false;
    // Ascent is set for text lines only. It leads from the top of the line, where our canvas
    // places text, to the baseline, where Cairo does.
    int32_t FontPixels = 11, Ascent = 0;
    std::string Text;
    TRect Clip{};  // target coordinates
};

// Takes the place of a surface while the form paints and appends one record to Ops for each call,
// in painting order. Colours, pen, font and clip are copied out of the context and positions are
// moved to target coordinates, so the records can be replayed after the form is gone.
class TRecordingTarget : public TCanvasTarget {
public:
    TRecordingTarget(int32_t W, int32_t H) : FW(W), FH(H) {}
    std::vector<TRecorded> Ops;
    TRect Extent() const override { return {0, 0, FW, FH}; }
    void Polyline(const TDrawContext& C, const TPoint* P, size_t N) override { Add(C, TRecorded::Polyline, P, N); }
    void Polygon(const TDrawContext& C, const TPoint* P, size_t N) override { Add(C, TRecorded::Polygon, P, N); }
    void Rectangle(const TDrawContext& C, const TRect& R) override { Add(C, TRecorded::Rectangle, nullptr, 0, R); }
    void RoundRect(const TDrawContext& C, const TRect& R, int32_t W, int32_t H) override {
        Add(C, TRecorded::RoundRect, nullptr, 0, R).CornerW = W;
        Ops.back().CornerH = H;
    }
    void FillRect(const TDrawContext& C, const TRect& R) override { Add(C, TRecorded::FillRect, nullptr, 0, R); }
    void TextLine(const TDrawContext& C, int32_t X, int32_t Y, const std::string& Text, const TRect& Clip,
                  int32_t) override {
        // The position travels as an empty rectangle, so that Add shifts it by the origin like any
        // other box.
        TRecorded& Op = Add(C, TRecorded::TextLine, nullptr, 0, {X, Y, X, Y});
        Op.Text = Text;
        // The text's own clip is relative to the origin, while C.Clip is already in target
        // coordinates, so it is shifted before the two are intersected. With the origin at (100,
        // 50), a clip of (0, 0, 80, 20) becomes (100, 50, 180, 70). The result replaces the clip
        // that Add stored.
        TRect Cut = Clip;
        OffsetRect(Cut, C.Origin.X, C.Origin.Y);
        IntersectRect(Op.Clip, Cut, C.Clip);
        Op.Ascent = FaceFor(C.Font).Ascent();
    }

private:
    // Fills in the fields common to every kind and returns the stored record for the caller to
    // complete. The reference points into Ops, so it holds only until the next Add, which may move
    // the vector's storage.
    TRecorded& Add(const TDrawContext& C, TRecorded::TKind Kind, const TPoint* P, size_t N, TRect R = {}) {
        TRecorded Op;
        Op.Kind = Kind;
        for (size_t I = 0; I < N; ++I) Op.Points.push_back({P[I].X + C.Origin.X, P[I].Y + C.Origin.Y});
        OffsetRect(R, C.Origin.X, C.Origin.Y);
        Op.R = R;
        Op.PenColor = TSurface::ToPixel(C.Pen.Color());
        Op.PenWidth = C.Pen.Width();
        Op.PenClear = C.Pen.Style() == psClear;
        // A pen one pixel wide counts as inside whatever its style. Only the Rectangle case of
        // DrawRecorded reads this flag.
        Op.PenInside = C.Pen.Style() == psInsideFrame || C.Pen.Width() == 1;
        Op.PenDotted = C.Pen.Style() == psDot;
        Op.BrushColor = TSurface::ToPixel(C.Brush.Color());
        Op.BrushClear = C.Brush.Style() == bsClear;
        Op.FontColor = TSurface::ToPixel(C.Font.Color());
        Op.Bold = C.Font.Style().Contains(fsBold);
        // The height may be negative; only its size is kept, so -11 and 11 both give 11.
        Op.FontPixels = C.Font.Height() < 0 ? -C.Font.Height() : C.Font.Height();
        Op.Clip = C.Clip;
        Ops.push_back(std::move(Op));
        return Ops.back();
    }
    int32_t FW, FH;
};

// Reads red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, and scales each to
// Cairo's range of 0 to 1: 0xFF8000 gives 1, about 0.5 and 0. The top eight bits are ignored.
void SetColor(cairo_t* Cr, uint32_t Pixel) {
    cairo_set_source_rgb(Cr, ((Pixel >> 16) & 0xFF) / 255.0, ((Pixel >> 8) & 0xFF) / 255.0, (Pixel & 0xFF) / 255.0);
}

// Two faces are enough, because a record keeps nothing of the font's style but bold.
// CairoLargeDiagram creates and destroys them; DrawRecorded only borrows them.
struct TCairoFaces {
    cairo_font_face_t* Regular = nullptr;
    cairo_font_face_t* Bold = nullptr;
};

// The figure's box lies inside its clip: no clip needs setting for it.
bool Inside(const TRect& Box, const TRect& Clip) {
    // Right and Bottom lie one past the last pixel, so a box that shares an edge with the clip is
    // still inside.
    return Box.Left >= Clip.Left && Box.Top >= Clip.Top && Box.Right <= Clip.Right && Box.Bottom <= Clip.Bottom;
}

// Replays the records in order, since later figures cover earlier ones. Each figure leaves the
// path empty and the clip and dash as they were, so none affects the next and the list can be
// drawn any number of times.
void DrawRecorded(cairo_t* Cr, const std::vector<TRecorded>& Ops, const TCairoFaces& Faces) {
    for (const TRecorded& Op : Ops) {
        TRect Box = Op.R;
        if (!Op.Points.empty()) {
            // A point takes up one pixel, and the box then grows by the pen's full width on each
            // side. Points (10, 10) and (50, 10) with a pen of 1 give (10, 10, 51, 11), then (9,
            // 9, 52, 12).
            Box = {Op.Points[0].X, Op.Points[0].Y, Op.Points[0].X + 1, Op.Points[0].Y + 1};
            for (const TPoint& P : Op.Points) UnionRect(Box, Box, {P.X, P.Y, P.X + 1, P.Y + 1});
            InflateRect(Box, Op.PenWidth, Op.PenWidth);
        }
        // A text line is always clipped, because its box is empty and tells nothing of how far the
        // glyphs reach. Other figures skip the save and clip where their box shows no need, which
        // keeps that cost out of the timing.
        const bool Clipped = Op.Kind == TRecorded::TextLine || !Inside(Box, Op.Clip);
        if (Clipped) {
            cairo_save(Cr);
            cairo_rectangle(Cr, Op.Clip.Left, Op.Clip.Top, Op.Clip.Width(), Op.Clip.Height());
            cairo_clip(Cr);
        }
        // Cairo centres a stroke on its path. Half puts an odd pen on pixel centres: a line of
        // width 1 at X = 10 is drawn at 10.5 and covers exactly 10 to 11. An even pen is already
        // aligned on whole coordinates.
        const double W = Op.PenWidth, Half = (Op.PenWidth % 2) ? 0.5 : 0.0;
        // Paints the current path, the fill first so that the outline stays on top. cairo_fill
        // would use up the path, so the preserving form is needed when a stroke follows. The final
        // cairo_new_path matters when brush and pen are both clear and nothing else has removed
        // the path.
        auto FillAndStroke = [&] {
            if (!Op.BrushClear) {
                SetColor(Cr, Op.BrushColor);
                if (Op.PenClear)
                    cairo_fill(Cr);
                else
                    cairo_fill_preserve(Cr);
            }
            if (!Op.PenClear) {
                SetColor(Cr, Op.PenColor);
                cairo_set_line_width(Cr, W);
                cairo_stroke(Cr);
            }
            cairo_new_path(Cr);
        };
        switch (Op.Kind) {
        case TRecorded::Polyline:
            if (Op.PenClear) break;
            cairo_move_to(Cr, Op.Points[0].X + Half, Op.Points[0].Y + Half);
            for (size_t K = 1; K < Op.Points.size(); ++K) cairo_line_to(Cr, Op.Points[K].X + Half, Op.Points[K].Y + Half);
            if (Op.PenDotted) {
                const double Dash[] = {1, 1};
                cairo_set_dash(Cr, Dash, 2, 0);
            }
            SetColor(Cr, Op.PenColor);
            cairo_set_line_width(Cr, W);
            cairo_stroke(Cr);
            // The dash belongs to the context, not to the path; left set, it would make every
            // later outline dotted.
            if (Op.PenDotted) cairo_set_dash(Cr, nullptr, 0, 0);
            break;
        case TRecorded::Polygon:
            cairo_move_to(Cr, Op.Points[0].X + Half, Op.Points[0].Y + Half);
            for (size_t K = 1; K < Op.Points.size(); ++K) cairo_line_to(Cr, Op.Points[K].X + Half, Op.Points[K].Y + Half);
            cairo_close_path(Cr);
            FillAndStroke();
            break;
        case TRecorded::Rectangle: {
            // Moving the path in by half the pen keeps the whole stroke within R. With R from 10
            // to 90 and a pen of 1, the path runs from 10.5 to 89.5 and the stroke covers 10 to
            // 90.
            const double In = Op.PenInside ? W / 2 : 0;
            cairo_rectangle(Cr, Op.R.Left + In, Op.R.Top + In, Op.R.Width() - 2 * In, Op.R.Height() - 2 * In);
            FillAndStroke();
            break;
        }
        case TRecorded::RoundRect: {
            const double In = W / 2, X = Op.R.Left + In, Y = Op.R.Top + In, RW = Op.R.Width() - W,
                         RH = Op.R.Height() - W;
            // The cap at half the box keeps opposite corners from overlapping: a corner height of
            // 20 in a box with RH = 12 gives a radius of 6, not 10.
            const double RX = std::min(Op.CornerW / 2.0, RW / 2), RY = std::min(Op.CornerH / 2.0, RH / 2);
            cairo_save(Cr);
            cairo_translate(Cr, X, Y);
            // Under this scale a circle of radius 1 becomes an ellipse of RX by RY, so four plain
            // arcs make the corners. With RW = 60 and RX = 5, W1 is 12 and the right-hand arcs
            // centre on 11, which is 55 pixels from the left.
            cairo_scale(Cr, RX, RY);
            const double W1 = RW / RX, H1 = RH / RY;  // the box in corner units
            cairo_new_sub_path(Cr);
            cairo_arc(Cr, W1 - 1, 1, 1, -M_PI / 2, 0);
            cairo_arc(Cr, W1 - 1, H1 - 1, 1, 0, M_PI / 2);
            cairo_arc(Cr, 1, H1 - 1, 1, M_PI / 2, M_PI);
            cairo_arc(Cr, 1, 1, 1, M_PI, 3 * M_PI / 2);
            cairo_close_path(Cr);
            // Restored before painting: the path keeps its place, but under the corner scale the
            // pen's width would be stretched by RX and RY as well.
            cairo_restore(Cr);
            FillAndStroke();
            break;
        }
        case TRecorded::FillRect:
            SetColor(Cr, Op.BrushColor);
            cairo_rectangle(Cr, Op.R.Left, Op.R.Top, Op.R.Width(), Op.R.Height());
            cairo_fill(Cr);
            break;
        case TRecorded::TextLine:
            cairo_set_font_face(Cr, Op.Bold ? Faces.Bold : Faces.Regular);
            cairo_set_font_size(Cr, Op.FontPixels);
            SetColor(Cr, Op.FontColor);
            cairo_move_to(Cr, Op.R.Left, Op.R.Top + Op.Ascent);
            cairo_show_text(Cr, Op.Text.c_str());
            // cairo_show_text leaves a current point behind the text, which is dropped here.
            cairo_new_path(Cr);
            break;
        }
        if (Clipped) cairo_restore(Cr);
    }
}

// The face fontconfig gives for Pattern ("Liberation Sans", "Liberation Sans:bold").
FT_Face FaceNamed(FT_Library Library, const char* Pattern) {
    FcInit();
    FcPattern* P = FcNameParse(reinterpret_cast<const FcChar8*>(Pattern));
    // Fontconfig expects both substitutions before a match: they apply the configured rules and
    // fill in what the pattern leaves open.
    FcConfigSubstitute(nullptr, P, FcMatchPattern);
    FcDefaultSubstitute(P);
    FcResult Result;
    FcPattern* Match = FcFontMatch(nullptr, P, &Result);
    FcChar8* File = nullptr;
    FT_Face Face = nullptr;
    // File points into Match, so the face must be opened before Match is destroyed. Face stays
    // null when there is no match or no file name; otherwise the caller releases it with
    // FT_Done_Face.
    if (Match && FcPatternGetString(Match, FC_FILE, 0, &File) == FcResultMatch)
        FT_New_Face(Library, reinterpret_cast<const char*>(File), 0, &Face);
    if (Match) FcPatternDestroy(Match);
    FcPatternDestroy(P);
    return Face;
}

void CairoLargeDiagram(benchmark::State& State) {
    RegisterStatmachClasses();
    TForm* F = MakeLargeDiagram();
    Application->ProcessMessages();
    TRecordingTarget Recording(F->ClientWidth(), F->ClientHeight());
    // Recorded once, outside the timing. The size is read before the form is freed, and from then
    // on only the records are used.
    F->PaintTo(Recording);
    const int32_t Width = F->ClientWidth(), Height = F->ClientHeight();
    TObject::Free(F);
    FT_Library Library;
    FT_Init_FreeType(&Library);
    FT_Face Regular = FaceNamed(Library, "Liberation Sans"), Bold = FaceNamed(Library, "Liberation Sans:bold");
    if (!Regular || !Bold) {
        State.SkipWithError("no face for Liberation Sans");
        return;
    }
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, Width, Height);
    cairo_t* Cr = cairo_create(Surface);
    // This applies to figures only; text follows the font options set below.
    cairo_set_antialias(Cr, CAIRO_ANTIALIAS_NONE);
    TCairoFaces Faces{cairo_ft_font_face_create_for_ft_face(Regular, 0), cairo_ft_font_face_create_for_ft_face(Bold, 0)};
    cairo_font_options_t* Options = cairo_font_options_create();
    cairo_font_options_set_antialias(Options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(Options, CAIRO_HINT_STYLE_FULL);
    cairo_set_font_options(Cr, Options);
    // An untimed first drawing, so that the picture exists when it may be saved and glyphs are
    // already cached when timing begins.
    DrawRecorded(Cr, Recording.Ops, Faces);
    if (const char* Png = std::getenv("CAIRO_SCENE_PNG")) cairo_surface_write_to_png(Surface, Png);
    for (auto _ : State) {
        DrawRecorded(Cr, Recording.Ops, Faces);
        // Finishes any pending drawing within the iteration that asked for it.
        cairo_surface_flush(Surface);
    }
    State.counters["figures"] = static_cast<double>(Recording.Ops.size());
    State.SetItemsProcessed(State.iterations());
    cairo_font_options_destroy(Options);
    cairo_destroy(Cr);
    cairo_surface_destroy(Surface);
    // The Cairo faces use the FreeType faces without owning them, so they go first, then the
    // FreeType faces, and the library last.
    cairo_font_face_destroy(Faces.Regular);
    cairo_font_face_destroy(Faces.Bold);
    FT_Done_Face(Regular);
    FT_Done_Face(Bold);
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
        // Paints everything within the clip, which is the whole surface as none is set.
        cairo_paint(Cr);
        cairo_surface_flush(Surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(Surface));
    }
    cairo_destroy(Cr);
    cairo_surface_destroy(Surface);
}
// The same sizes as FillSurface, so the two can be compared pair by pair.
BENCHMARK(CairoFillSurface)->Args({378, 265})->Args({4000, 3000})->Unit(benchmark::kMicrosecond);

} // namespace
#endif
