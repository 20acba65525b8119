// The form designer's history: N components dropped one by one into a
// machine, then every drop undone, then every one redone. A step costs what
// it changed, not the form's size: the time per step (drop_us, undo_us,
// redo_us, the thread's processor time per step) stays flat as N grows.
// And the designer window's frames on the 1,000- and 10,000-control diagrams
// zoomed out to 25 %: one while the view is panned, one while a wire is
// dragged, one while a control is dragged.

#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <ctime>

#include "FormHost.h"
#include "LargeDiagram.h"
#include "Wiring.h"
#include "platform/backend/Headless.h"

#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Designer.h"
#include "statmach/Statmach.h"

using namespace platform;
using namespace statmach;

namespace {

void DropsUndosRedos(benchmark::State& State) {
    RegisterStatmachClasses();
    const int32_t Count = static_cast<int32_t>(State.range(0));
    // The thread's processor time: what a step costs, whatever else the machine runs.
    auto Now = [] {
        timespec T{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
        return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) * 1e-9;
    };
    double Drops = 0, Undos = 0, Redos = 0;  // seconds, over every iteration
    for (auto _ : State) {
        auto* F = new TForm(Application);
        F->SetBounds(0, 0, 4000, 3000);
        auto* Designer = new TFormDesigner(F);
        Designer->UndoDepth = static_cast<size_t>(Count) + 1;
        auto* Machine = static_cast<TWinControl*>(Designer->AddComponent("TStateMachine", nullptr, {0, 0}));
        Machine->SetBounds(0, 0, 3900, 2900);
        const double T0 = Now();
        for (int32_t I = 0; I < Count; ++I)
            Designer->AddComponent("TStateNode", Machine, {(I % 40) * 90, (I / 40) * 60});
        const double T1 = Now();
        int32_t Undone = 0;
        while (Undone < Count && Designer->Undo()) ++Undone;
        const double T2 = Now();
        int32_t Redone = 0;
        while (Redone < Count && Designer->Redo()) ++Redone;
        const double T3 = Now();
        if (Undone != Count || Redone != Count) State.SkipWithError("an undo or redo step was refused");
        Drops += T1 - T0;
        Undos += T2 - T1;
        Redos += T3 - T2;
        delete Designer;
        TObject::Free(F);
    }
    const double Steps = static_cast<double>(State.iterations()) * Count;
    State.counters["drop_us"] = Drops / Steps * 1e6;
    State.counters["undo_us"] = Undos / Steps * 1e6;
    State.counters["redo_us"] = Redos / Steps * 1e6;
    State.SetItemsProcessed(State.iterations() * Count * 3);
}
BENCHMARK(DropsUndosRedos)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kSecond)->Iterations(3);

// The designer window's form area as its frames draw it: the form's picture
// in a texture of the software renderer, drawn zoomed into the form area and
// again small in the overview, as Dear ImGui's images are (a textured quad
// each, through SDL_RenderGeometry).
class TFormArea {
public:
    explicit TFormArea(const TSurface& Picture)
        : FWindow(SDL_CreateRGBSurfaceWithFormat(0, 1280, 800, 32, SDL_PIXELFORMAT_XRGB8888)),
          FRenderer(FWindow ? SDL_CreateSoftwareRenderer(FWindow) : nullptr), FW(Picture.Width()), FH(Picture.Height()) {
        if (FRenderer)
            FTexture = SDL_CreateTexture(FRenderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, FW, FH);
        if (FTexture) Upload(Picture);
    }
    ~TFormArea() {
        if (FTexture) SDL_DestroyTexture(FTexture);
        if (FRenderer) SDL_DestroyRenderer(FRenderer);
        if (FWindow) SDL_FreeSurface(FWindow);
    }
    bool Ready() const { return FTexture != nullptr; }
    SDL_Texture* Texture() const { return FTexture; }
    // What the window does when the form presented new pixels.
    void Upload(const TSurface& Picture) { SDL_UpdateTexture(FTexture, nullptr, Picture.Pixels(), FW * 4); }
    // One frame: the area (640 x 720 at 248, 49, as the window first lays it
    // out) scrolled by Scroll, at Zoom percent, and the overview.
    void Frame(int32_t Zoom, SDL_FPoint Scroll) {
        SDL_SetRenderDrawColor(FRenderer, 0x3A, 0x3F, 0x46, 0xFF);
        SDL_RenderClear(FRenderer);
        const SDL_Rect Area{248, 49, 640, 720};
        const float Z = static_cast<float>(Zoom) / 100.0f;
        Quad({Area.x - Scroll.x, Area.y - Scroll.y, FW * Z, FH * Z}, Area);
        const float Fit = std::min(220.0f / static_cast<float>(FW), 150.0f / static_cast<float>(FH));
        Quad({8, 625, FW * Fit, FH * Fit}, {0, 600, 240, 180});
        SDL_RenderPresent(FRenderer);
    }

private:
    void Quad(SDL_FRect To, SDL_Rect Clip) {
        const SDL_Color White{255, 255, 255, 255};
        const SDL_Vertex V[4] = {{{To.x, To.y}, White, {0, 0}},
                                 {{To.x + To.w, To.y}, White, {1, 0}},
                                 {{To.x + To.w, To.y + To.h}, White, {1, 1}},
                                 {{To.x, To.y + To.h}, White, {0, 1}}};
        const int Indices[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderSetClipRect(FRenderer, &Clip);
        SDL_RenderGeometry(FRenderer, FTexture, V, 4, Indices, 6);
    }

    SDL_Surface* FWindow;
    SDL_Renderer* FRenderer;
    SDL_Texture* FTexture = nullptr;
    int32_t FW, FH;
};

TSurface PictureOf(TForm* F) {
    F->Invalidate();
    Application->ProcessMessages();
    return *F->Surface();
}

// A frame while the view is dragged across the diagram at 25 %: the form
// itself paints nothing, the area and the overview are drawn again from the
// picture. Frames per second = 1 / this. Argument: the diagram's controls.
void DesignerPanFrame(benchmark::State& State) {
    RegisterStatmachClasses();
    TForm* F = bench::MakeLargeDiagram(static_cast<int32_t>(State.range(0)));
    TFormArea Area(PictureOf(F));
    if (!Area.Ready()) State.SkipWithError(SDL_GetError());
    int32_t Step = 0;
    for (auto _ : State) {
        ++Step;
        Area.Frame(25, {static_cast<float>((Step * 7) % 360), static_cast<float>((Step * 5) % 30)});
    }
    State.counters["fps"] = benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
    TObject::Free(F);
}
BENCHMARK(DesignerPanFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A frame of a gesture at 25 % on the same diagram, through the window's
// path: the move goes to the form host as the window's input does, what it
// changed is repainted, what the form presented goes to the texture, and the
// area is drawn. Wire: a press on the selected control's port drags a rubber
// line. Move: a press inside the selected control drags it.
enum TGesture { gWire, gMove };

void GestureFrameZoomedOut(benchmark::State& State, TGesture Gesture) {
    RegisterStatmachClasses();
    auto Made = std::make_unique<designer::TFormAreaWindowSystem>();
    designer::TFormAreaWindowSystem& Host = *Made;
    Application->SetWindowSystem(std::move(Made));
    {
        TForm* F = bench::MakeLargeDiagram(static_cast<int32_t>(State.range(0)));
        auto* Designer = new TFormDesigner(F);
        auto* Wiring = new designer::TWiring(*Designer);
        Host.Show(F->Handle());
        TFormArea Area(PictureOf(F));
        if (!Area.Ready()) State.SkipWithError(SDL_GetError());
        auto* Source = static_cast<statmach::TStateControl*>(F->FindComponent("S420"));
        Designer->Select(Source);
        Application->ProcessMessages();
        const TPoint Start = Gesture == gWire ? designer::TWiring::PortOf(Source)
                                              : TPoint{Source->Left() + Source->Width() / 2, Source->Top() + Source->Height() / 2};
        auto Send = [&](uint32_t Msg, TPoint At, TShiftState Shift) {
            Host.Deliver({Msg, 0, At, Shift});
            Application->ProcessMessages();
        };
        Send(WM_LBUTTONDOWN, Start, {ssLeft});
        if (Gesture == gWire && !Wiring->Wiring()) State.SkipWithError("the press on the port started no wiring");
        if (Gesture == gMove) {
            Send(WM_MOUSEMOVE, {Start.X + 20, Start.Y + 20}, {ssLeft});
            if (!Designer->Dragging()) State.SkipWithError("the press inside the control started no drag");
        }
        Host.UploadChanged(Area.Texture(), true);
        int32_t Step = 0;
        for (auto _ : State) {
            ++Step;
            Send(WM_MOUSEMOVE, {Start.X + 12 * (Step % 30), Start.Y + 9 * (Step % 20)}, {ssLeft});
            Host.UploadChanged(Area.Texture(), false);
            Area.Frame(25, {400, 300});
        }
        Send(WM_LBUTTONUP, Start, {});
        State.counters["fps"] = benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
        delete Wiring;
        delete Designer;
        TObject::Free(F);
    }
    Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
}

void DesignerWireFrameZoomedOut(benchmark::State& State) { GestureFrameZoomedOut(State, gWire); }
BENCHMARK(DesignerWireFrameZoomedOut)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void DesignerDragFrameZoomedOut(benchmark::State& State) { GestureFrameZoomedOut(State, gMove); }
BENCHMARK(DesignerDragFrameZoomedOut)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same frames with the window holding only what the view shows (as the
// designer window has it): each frame the part of the form in view is held,
// what comes into view is painted, what changed goes to a texture of the
// held part, which is drawn zoomed into the area; the overview is a small
// map of its own. Pan: the view moves as in DesignerPanFrame. Move: a
// control is dragged as in DesignerDragFrameZoomedOut.
enum TViewGesture { vPan, vMove };

void ViewFrameZoomedOut(benchmark::State& State, TViewGesture Gesture) {
    RegisterStatmachClasses();
    auto Made = std::make_unique<designer::TFormAreaWindowSystem>();
    designer::TFormAreaWindowSystem& Host = *Made;
    Application->SetWindowSystem(std::move(Made));
    {
        Host.FollowView(true);
        TForm* F = bench::MakeLargeDiagram(static_cast<int32_t>(State.range(0)));
        auto* Designer = new TFormDesigner(F);
        Host.Show(F->Handle());
        Host.SetZoom(25);
        SDL_Surface* Window = SDL_CreateRGBSurfaceWithFormat(0, 1280, 800, 32, SDL_PIXELFORMAT_XRGB8888);
        SDL_Renderer* Renderer = Window ? SDL_CreateSoftwareRenderer(Window) : nullptr;
        SDL_Texture* Texture = nullptr;
        SDL_Texture* Map = Renderer ? SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, 220, 150) : nullptr;
        if (!Map) State.SkipWithError(SDL_GetError());
        int32_t TextureW = 0, TextureH = 0;
        const SDL_Rect Area{248, 49, 640, 720};
        const float Z = 0.25f;
        // One frame of the window with the area scrolled by Scroll (window pixels).
        auto Frame = [&](SDL_FPoint Scroll) {
            const TRect Seen{static_cast<int32_t>(Scroll.x / Z), static_cast<int32_t>(Scroll.y / Z),
                             static_cast<int32_t>((Scroll.x + static_cast<float>(Area.w)) / Z) + 1,
                             static_cast<int32_t>((Scroll.y + static_cast<float>(Area.h)) / Z) + 1};
            for (const TRect& R : Host.SetViewArea(Host.HoldFor(Seen))) {
                F->InvalidateFormRect(R);
                F->PaintNow();
            }
            Application->ProcessMessages();
            const TSurface* Picture = Host.Picture();
            const TRect Held = Host.ViewArea();
            if (!Texture || TextureW != Picture->Width() || TextureH != Picture->Height()) {
                if (Texture) SDL_DestroyTexture(Texture);
                TextureW = Picture->Width();
                TextureH = Picture->Height();
                Texture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, std::max(TextureW, 1),
                                            std::max(TextureH, 1));
                Host.UploadChanged(Texture, true);
            } else {
                Host.UploadChanged(Texture, false);
            }
            SDL_SetRenderDrawColor(Renderer, 0x3A, 0x3F, 0x46, 0xFF);
            SDL_RenderClear(Renderer);
            SDL_RenderSetClipRect(Renderer, &Area);
            const SDL_FRect To{static_cast<float>(Area.x) - Scroll.x + static_cast<float>(Held.Left) * Z,
                               static_cast<float>(Area.y) - Scroll.y + static_cast<float>(Held.Top) * Z,
                               static_cast<float>(Held.Width()) * Z, static_cast<float>(Held.Height()) * Z};
            SDL_RenderCopyF(Renderer, Texture, nullptr, &To);
            const SDL_Rect Overview{0, 600, 240, 180};
            SDL_RenderSetClipRect(Renderer, &Overview);
            const SDL_Rect MapAt{8, 625, 220, 150};
            SDL_RenderCopy(Renderer, Map, nullptr, &MapAt);
            SDL_RenderPresent(Renderer);
        };
        auto* Source = static_cast<statmach::TStateControl*>(F->FindComponent("S420"));
        Designer->Select(Source);
        const TPoint Start{Source->Left() + Source->Width() / 2, Source->Top() + Source->Height() / 2};
        // The view about the dragged control, or at the top left corner for a pan.
        const SDL_FPoint Still{Gesture == vMove ? static_cast<float>(Start.X) * Z - 320 : 0,
                               Gesture == vMove ? static_cast<float>(Start.Y) * Z - 360 : 0};
        if (Map) Frame({std::max(Still.x, 0.0f), std::max(Still.y, 0.0f)});
        auto Send = [&](uint32_t Msg, TPoint At, TShiftState Shift) {
            Host.Deliver({Msg, 0, At, Shift});
            Application->ProcessMessages();
        };
        if (Gesture == vMove) {
            Send(WM_LBUTTONDOWN, Start, {ssLeft});
            Send(WM_MOUSEMOVE, {Start.X + 20, Start.Y + 20}, {ssLeft});
            if (!Designer->Dragging()) State.SkipWithError("the press inside the control started no drag");
        }
        int32_t Step = 0;
        for (auto _ : State) {
            ++Step;
            if (Gesture == vPan) {
                Frame({static_cast<float>((Step * 7) % 360), static_cast<float>((Step * 5) % 30)});
            } else {
                Host.Deliver({WM_MOUSEMOVE, 0, {Start.X + 12 * (Step % 30), Start.Y + 9 * (Step % 20)}, {ssLeft}});
                Frame({std::max(Still.x, 0.0f), std::max(Still.y, 0.0f)});
            }
        }
        if (Gesture == vMove) Send(WM_LBUTTONUP, Start, {});
        State.counters["fps"] = benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
        State.counters["held_KiB"] = static_cast<double>(TextureW) * TextureH * 4 / 1024;
        if (Texture) SDL_DestroyTexture(Texture);
        if (Map) SDL_DestroyTexture(Map);
        if (Renderer) SDL_DestroyRenderer(Renderer);
        if (Window) SDL_FreeSurface(Window);
        delete Designer;
        TObject::Free(F);
    }
    Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
}

void DesignerViewPanFrame(benchmark::State& State) { ViewFrameZoomedOut(State, vPan); }
BENCHMARK(DesignerViewPanFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void DesignerViewDragFrameZoomedOut(benchmark::State& State) { ViewFrameZoomedOut(State, vMove); }
BENCHMARK(DesignerViewDragFrameZoomedOut)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
