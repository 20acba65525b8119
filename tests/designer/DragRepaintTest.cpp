// A drag in the designer window paints again only around what moved: the
// dragged controls, the connectors that end at them, the grab handles and
// the wiring port. Whatever is dragged, at whatever zoom, the picture the
// window shows after each move (the form's surface, and the texture it was
// uploaded to piece by piece) is pixel for pixel the picture a full repaint
// of the same form gives.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FormHost.h"
#include "Wiring.h"
#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Designer.h"
#include "platform/backend/Headless.h"
#include "statmach/Statmach.h"

using namespace platform;
using namespace statmach;

namespace {

constexpr int32_t Columns = 12, Count = 96;  // more than the 64 children from which a window keeps a grid of extents

// A machine of every kind, each control leading to the next and some far
// across, with routes of every kind and offsets; one decision's default
// branch drawn thick.
TForm* MakeDiagram(const std::string& Name) {
    auto* F = new TForm(Application);
    F->SetName(Name);
    F->SetClientWidth(Columns * 100 + 60);
    F->SetClientHeight((Count / Columns) * 90 + 60);
    auto* M = new TStateMachine(F);
    M->SetName("Machine");
    M->SetParent(F);
    M->SetAlign(alClient);
    M->SetOptions({soInteractive});
    M->Show();
    std::vector<TStateControl*> Controls;
    for (int32_t I = 0; I < Count; ++I) {
        TStateControl* C;
        switch (I % 5) {
        case 0: C = new TStateNode(F); break;
        case 1: C = new TStateBoolean(F); break;
        case 2: C = new TStateTransition(F); break;
        case 3: C = new TStateLink(F); break;
        default: C = new TStateStart(F); break;
        }
        C->SetName("S" + std::to_string(I));
        C->SetParent(M);
        C->SetBounds(24 + (I % Columns) * 100 + (I / Columns % 2) * 17, 24 + (I / Columns) * 90, I % 5 == 3 ? 40 : 72, 40);
        C->SetHint(I % 7 == 0 ? "A caption too long for one line" : "State " + std::to_string(I));
        Controls.push_back(C);
    }
    for (size_t I = 0; I < Controls.size(); ++I) {
        TStateControl* Next = Controls[(I + 1) % Controls.size()];
        TStateControl* Far = Controls[(I * 37 + 11) % Controls.size()];
        if (auto* N = dynamic_cast<TStateNode*>(Controls[I])) N->SetDefaultTransition(I % 3 == 0 ? Far : Next);
        if (auto* B = dynamic_cast<TStateBoolean*>(Controls[I])) {
            B->SetTrueState(Next);
            B->SetFalseState(Far);
            B->SetDefault(I % 2 == 0);
        }
        if (auto* T = dynamic_cast<TStateTransition*>(Controls[I])) T->SetToState(I % 4 == 2 ? Far : Next);
        if (auto* L = dynamic_cast<TStateLink*>(Controls[I])) L->SetDestination(Next);
        for (int32_t K = 0; K < Controls[I]->ConnectorCount(); ++K) {
            TStateConnector* Con = Controls[I]->Connectors(K);
            Con->SetPath(static_cast<TStatePath>((I + K) % 6));
            if (I % 4 == 1) Con->SetOffset(static_cast<int32_t>(I % 9) - 4);
        }
    }
    return F;
}

// The form in the designer, as the designer window holds it.
struct TDesigned {
    TForm* Form;
    std::unique_ptr<TFormDesigner> Designer;
    std::unique_ptr<designer::TWiring> Wiring;
    explicit TDesigned(TForm* F) : Form(F), Designer(std::make_unique<TFormDesigner>(F)) {
        Wiring = std::make_unique<designer::TWiring>(*Designer);
    }
    ~TDesigned() {
        Wiring.reset();
        Designer.reset();
        TObject::Free(Form);
    }
    TStateMachine* Machine() const { return static_cast<TStateMachine*>(Form->FindComponent("Machine")); }
};

// The texture the window draws the form from, read back through the same software renderer.
class TTexture {
public:
    TTexture(int32_t W, int32_t H)
        : FSurface(SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_XRGB8888)),
          FRenderer(FSurface ? SDL_CreateSoftwareRenderer(FSurface) : nullptr),
          FTexture(FRenderer ? SDL_CreateTexture(FRenderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, W, H) : nullptr) {}
    ~TTexture() {
        if (FTexture) SDL_DestroyTexture(FTexture);
        if (FRenderer) SDL_DestroyRenderer(FRenderer);
        if (FSurface) SDL_FreeSurface(FSurface);
    }
    SDL_Texture* Texture() const { return FTexture; }
    int32_t Width() const { return FSurface ? FSurface->w : 0; }
    int32_t Height() const { return FSurface ? FSurface->h : 0; }
    // The pixel the window shows for form pixel (X, Y), 0x00RRGGBB.
    std::vector<uint32_t> ReadBack() {
        SDL_SetTextureBlendMode(FTexture, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(FRenderer, FTexture, nullptr, nullptr);
        std::vector<uint32_t> Out(static_cast<size_t>(FSurface->w) * FSurface->h);
        for (int32_t Y = 0; Y < FSurface->h; ++Y) {
            const auto* Row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(FSurface->pixels) + Y * FSurface->pitch);
            for (int32_t X = 0; X < FSurface->w; ++X) Out[static_cast<size_t>(Y) * FSurface->w + X] = Row[X] & 0xFFFFFF;
        }
        return Out;
    }

private:
    SDL_Surface* FSurface;
    SDL_Renderer* FRenderer;
    SDL_Texture* FTexture;
};

// Where the pictures first differ, for the failure message.
std::string FirstDifference(const uint32_t* Got, const uint32_t* Want, int32_t W, int32_t H) {
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X) {
            const size_t I = static_cast<size_t>(Y) * W + X;
            if (Got[I] != Want[I]) {
                char Text[96];
                std::snprintf(Text, sizeof Text, "first at (%d, %d): %06X where a full repaint gives %06X", X, Y, Got[I], Want[I]);
                return Text;
            }
        }
    return {};
}

struct TDragCase {
    const char* What;
    std::vector<const char*> Selected;  // the first is pressed
    int32_t Zoom;
    bool Free;    // Alt held: no snapping to the grid
    bool Resize;  // pressed on the bottom right grab handle instead of inside
};

// Forms on the designer window's form area system, as the window shows them.
class TOnTheFormArea : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterStatmachClasses();
        auto Made = std::make_unique<designer::TFormAreaWindowSystem>();
        Host = Made.get();
        Application->SetWindowSystem(std::move(Made));
    }
    void TearDown() override { Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>()); }
    designer::TFormAreaWindowSystem* Host = nullptr;
};

class DesignerDragRepaint : public TOnTheFormArea, public ::testing::WithParamInterface<TDragCase> {};

TEST_P(DesignerDragRepaint, EachFrameIsWhatAFullRepaintGives) {
    const TDragCase& Case = GetParam();
    TDesigned Shown(MakeDiagram("Shown"));
    // The same diagram, never shown: painted whole, from nothing, for each frame.
    TDesigned Reference(MakeDiagram("Reference"));
    Shown.Form->Show();
    Host->Show(Shown.Form->Handle());
    Host->SetZoom(Case.Zoom);
    Host->SetOrigin({30, 20});
    const int32_t W = Shown.Form->ClientWidth(), H = Shown.Form->ClientHeight();
    TTexture Texture(W, H);
    ASSERT_NE(Texture.Texture(), nullptr) << SDL_GetError();

    std::vector<TComponent*> Selection;
    for (const char* Name : Case.Selected) Selection.push_back(Shown.Form->FindComponent(Name));
    Shown.Designer->SelectAll(Selection);
    Application->ProcessMessages();
    Host->UploadChanged(Texture.Texture(), true);

    auto* Pressed = static_cast<TControl*>(Selection[0]);
    const TRect Bounds = Pressed->BoundsRect();
    // At 25 % a window pixel shows the form pixel it points at or one of the
    // next three: the bottom right handle spans two pixels either side of the corner.
    const TPoint Grab = Case.Resize ? Pressed->Parent()->ClientToForm({Bounds.Right - 3, Bounds.Bottom - 3})
                                    : Pressed->Parent()->ClientToForm({Bounds.Left + 9, Bounds.Top + 9});
    // The pointer moves in window pixels, as the window sees it; the host
    // gives the designed form the form pixel under it.
    const designer::TView& View = Host->View();
    const TPoint Start = View.ToWindow(Grab);
    const TShiftState Keys = Case.Free ? TShiftState{ssLeft, ssAlt} : TShiftState{ssLeft};
    auto Send = [&](uint32_t Msg, TPoint Window, TShiftState Shift) {
        Host->Deliver({Msg, 0, View.ToForm(Window), Shift});
        Application->ProcessMessages();
    };

    auto Compare = [&](const std::string& When) {
        // The reference takes the shown diagram's bounds and selection, and paints everything.
        std::vector<TComponent*> Same;
        for (int32_t I = 0; I < Shown.Form->ComponentCount(); ++I) {
            auto* From = dynamic_cast<TControl*>(Shown.Form->Components(I));
            auto* To = dynamic_cast<TControl*>(Reference.Form->FindComponent(Shown.Form->Components(I)->Name()));
            ASSERT_NE(To, nullptr);
            if (From->BoundsRect() != To->BoundsRect()) To->SetBoundsRect(From->BoundsRect());
        }
        for (TComponent* C : Shown.Designer->Selection()) Same.push_back(Reference.Form->FindComponent(C->Name()));
        Reference.Designer->SelectAll(Same);
        Reference.Machine()->ExtentsChanged();
        TSurface Full(W, H, clFuchsia);
        Reference.Form->PaintTo(Full.Target());

        const TSurface* Picture = Host->Picture();
        ASSERT_NE(Picture, nullptr);
        ASSERT_EQ(Picture->Width(), W);
        EXPECT_EQ(FirstDifference(Picture->Pixels(), Full.Pixels(), W, H), "") << Case.What << ", the form's picture " << When;
        Host->UploadChanged(Texture.Texture(), false);
        const std::vector<uint32_t> Shows = Texture.ReadBack();
        EXPECT_EQ(FirstDifference(Shows.data(), Full.Pixels(), W, H), "") << Case.What << ", the window's texture " << When;
    };

    Send(WM_LBUTTONDOWN, Start, Keys);
    ASSERT_EQ(Shown.Designer->Selection().size(), Case.Selected.size()) << Case.What << ": the press selected something else";
    // Small steps, a jump across the diagram, over other controls, back
    // beyond where it began, and onto the machine's edge.
    const TPoint Steps[] = {{3, 0}, {5, 4}, {17, 9}, {60, 33}, {-41, 70}, {250, 120}, {-200, -150}, {1, 1}, {-30, -5}, {0, 0}, {-400, -400}, {22, 13}};
    for (size_t I = 0; I < std::size(Steps); ++I) {
        Send(WM_MOUSEMOVE, {Start.X + Steps[I].X, Start.Y + Steps[I].Y}, Keys);
        Compare("after move " + std::to_string(I + 1));
        if (::testing::Test::HasFailure()) return;
    }
    ASSERT_TRUE(Shown.Designer->Dragging()) << Case.What;
    Send(WM_LBUTTONUP, {Start.X + 22, Start.Y + 13}, {});
    Compare("after the release");
    EXPECT_NE(Pressed->BoundsRect(), Bounds) << Case.What << " did not move";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DesignerDragRepaint,
    ::testing::Values(TDragCase{"a state at 100 %", {"S25"}, 100, false, false},
                      TDragCase{"a state at 25 %", {"S25"}, 25, false, false},
                      TDragCase{"a state whose connector has an offset, at 25 %, free", {"S45"}, 25, true, false},
                      TDragCase{"a decision at 25 %", {"S31"}, 25, false, false},
                      TDragCase{"a decision at 100 %, free", {"S16"}, 100, true, false},
                      TDragCase{"a transition element at 25 %", {"S27"}, 25, false, false},
                      TDragCase{"a link at 100 %", {"S28"}, 100, false, false},
                      TDragCase{"a link at 25 %, free", {"S53"}, 25, true, false},
                      TDragCase{"a start at 25 %", {"S29"}, 25, false, false},
                      TDragCase{"three far apart at 25 %", {"S40", "S41", "S90"}, 25, false, false},
                      TDragCase{"a transition element resized at 100 %", {"S37"}, 100, false, true},
                      TDragCase{"a decision resized at 25 %, free", {"S61"}, 25, true, true},
                      TDragCase{"a decision resized at 100 %", {"S61"}, 100, false, true}),
    [](const ::testing::TestParamInfo<TDragCase>& Info) { return "Case" + std::to_string(Info.index); });

// A window whose children lie far apart keeps a grid of their extents with
// coarser cells, not one of billions of cells: painting such a form and
// dragging in it work.
TEST_F(DesignerDragRepaint, ControlsFarApartArePaintedAndDragged) {
    TDesigned Shown(MakeDiagram("Spread"));
    auto* Far = static_cast<TControl*>(Shown.Form->FindComponent("S7"));
    Far->SetBounds(MaxCoordinate - 100, MaxCoordinate - 100, 72, 40);
    auto* Near = static_cast<TControl*>(Shown.Form->FindComponent("S8"));
    Near->SetBounds(-MaxCoordinate, -MaxCoordinate, 72, 40);
    Shown.Form->Show();
    Host->Show(Shown.Form->Handle());
    Application->ProcessMessages();
    auto* Moved = static_cast<TControl*>(Shown.Form->FindComponent("S25"));
    Shown.Designer->Select(Moved);
    Application->ProcessMessages();
    const TPoint Grab = Moved->Parent()->ClientToForm({Moved->Left() + 9, Moved->Top() + 9});
    Host->Deliver({WM_LBUTTONDOWN, 0, Grab, {ssLeft}});
    Application->ProcessMessages();
    Host->Deliver({WM_MOUSEMOVE, 0, {Grab.X + 40, Grab.Y + 16}, {ssLeft}});
    Application->ProcessMessages();
    Host->Deliver({WM_LBUTTONUP, 0, {Grab.X + 40, Grab.Y + 16}, {}});
    Application->ProcessMessages();
    EXPECT_GT(Moved->Left(), 124 + 30);
}

} // namespace

namespace {

// A ring of 10,000 states, a hundred to a row, as the benchmarks' generated
// forms lay them out, every tenth a decision.
TForm* MakeLargeForm(const std::string& Name) {
    constexpr int32_t Columns = 100, States = 10000;
    auto* F = new TForm(Application);
    F->SetName(Name);
    F->SetClientWidth(Columns * 90 + 40);
    F->SetClientHeight((States / Columns + 1) * 50 + 40);
    auto* M = new TStateMachine(F);
    M->SetName("Machine");
    M->SetParent(F);
    M->SetAlign(alClient);
    M->SetOptions({soInteractive});
    M->Show();
    std::vector<TStateControl*> Controls;
    for (int32_t I = 0; I < States; ++I) {
        TStateControl* C = I % 10 == 5 ? static_cast<TStateControl*>(new TStateBoolean(F)) : new TStateNode(F);
        C->SetName("S" + std::to_string(I));
        C->SetParent(M);
        C->SetBounds(10 + (I % Columns) * 90, 10 + (I / Columns) * 50, 69, 35);
        C->SetHint("State " + std::to_string(I));
        Controls.push_back(C);
    }
    for (int32_t I = 0; I < States; ++I) {
        TStateControl* Next = Controls[(I + 1) % States];
        if (auto* N = dynamic_cast<TStateNode*>(Controls[I])) N->SetDefaultTransition(Next);
        if (auto* B = dynamic_cast<TStateBoolean*>(Controls[I])) {
            B->SetTrueState(Next);
            B->SetFalseState(Controls[(I + 3) % States]);
        }
    }
    return F;
}

} // namespace

// The designer window holds only what its view shows of a form: panned,
// zoomed and dragged in, at 25, 100 and 400 %, what it holds (and the
// texture it went to) is pixel for pixel that part of a full repaint, and
// it never holds more than the view and its margin.
class DesignerViewRepaint : public TOnTheFormArea, public ::testing::WithParamInterface<int32_t> {};

TEST_P(DesignerViewRepaint, WhatTheViewHoldsIsWhatAFullRepaintGives) {
    const int32_t Zoom = GetParam();
    TDesigned Shown(MakeLargeForm("Shown"));
    TDesigned Reference(MakeLargeForm("Reference"));
    Host->FollowView(true);
    Shown.Form->Show();
    Host->Show(Shown.Form->Handle());
    Host->SetZoom(Zoom);
    Host->SetOrigin({0, 0});
    Application->ProcessMessages();
    const int32_t W = Shown.Form->ClientWidth(), H = Shown.Form->ClientHeight();
    ASSERT_EQ(Host->ViewArea(), TRect{}) << "a window that follows the view holds nothing before a view asks";
    // The form area of 660 x 576 window pixels, in form pixels at this zoom.
    const int32_t SeenW = 660 * 100 / Zoom, SeenH = 576 * 100 / Zoom;
    std::unique_ptr<TTexture> Texture;

    auto Compare = [&](const std::string& When) {
        std::vector<TComponent*> Same;
        for (int32_t I = 0; I < Shown.Form->ComponentCount(); ++I) {
            auto* From = dynamic_cast<TControl*>(Shown.Form->Components(I));
            auto* To = dynamic_cast<TControl*>(Reference.Form->FindComponent(Shown.Form->Components(I)->Name()));
            ASSERT_NE(To, nullptr);
            if (From->BoundsRect() != To->BoundsRect()) To->SetBoundsRect(From->BoundsRect());
        }
        for (TComponent* C : Shown.Designer->Selection()) Same.push_back(Reference.Form->FindComponent(C->Name()));
        Reference.Designer->SelectAll(Same);
        Reference.Machine()->ExtentsChanged();
        TSurface Full(W, H, clFuchsia);
        Reference.Form->PaintTo(Full.Target());

        const TRect Held = Host->ViewArea();
        const TSurface* Picture = Host->Picture();
        ASSERT_NE(Picture, nullptr);
        ASSERT_EQ(Picture->Width(), Held.Width()) << When;
        ASSERT_EQ(Picture->Height(), Held.Height()) << When;
        // Never more than the view and a margin of two hundred form pixels either way.
        EXPECT_LE(Held.Width(), SeenW + 401) << When;
        EXPECT_LE(Held.Height(), SeenH + 401) << When;
        TSurface Part(Held.Width(), Held.Height());
        for (int32_t Y = 0; Y < Held.Height(); ++Y)
            std::memcpy(Part.Pixels() + static_cast<size_t>(Y) * Part.Width(),
                        Full.Pixels() + static_cast<size_t>(Held.Top + Y) * W + Held.Left, static_cast<size_t>(Held.Width()) * 4);
        EXPECT_EQ(FirstDifference(Picture->Pixels(), Part.Pixels(), Held.Width(), Held.Height()), "")
            << "at " << Zoom << " %, what the window holds " << When;
        if (!Texture || Texture->Width() != Held.Width() || Texture->Height() != Held.Height()) {
            Texture = std::make_unique<TTexture>(Held.Width(), Held.Height());
            Host->UploadChanged(Texture->Texture(), true);
        } else {
            Host->UploadChanged(Texture->Texture(), false);
        }
        const std::vector<uint32_t> Shows = Texture->ReadBack();
        EXPECT_EQ(FirstDifference(Shows.data(), Part.Pixels(), Held.Width(), Held.Height()), "")
            << "at " << Zoom << " %, the window's texture " << When;
    };
    // What the form area does each frame: the window holds what shows, what
    // comes into view is painted, then whatever else the form has to paint.
    auto View = [&](TPoint Corner, int32_t Width, int32_t Height) {
        for (const TRect& R : Host->SetViewArea({Corner.X, Corner.Y, Corner.X + Width, Corner.Y + Height})) {
            Shown.Form->InvalidateFormRect(R);
            Shown.Form->PaintNow();
        }
        Application->ProcessMessages();
    };

    // Opened, then panned a little, down, diagonally, back, far across, and
    // to the form's far corner; then zoomed in and out about the same place.
    const TPoint Places[] = {{0, 0}, {37, 0}, {37, 53}, {-20, 91}, {2, 5}, {3100, 2200}, {W - SeenW, H - SeenH}, {1500, 1200}};
    for (size_t I = 0; I < std::size(Places); ++I) {
        View(Places[I], SeenW + 200, SeenH + 200);
        Compare("at place " + std::to_string(I + 1));
        if (::testing::Test::HasFailure()) return;
    }
    View({1600, 1300}, SeenW / 2 + 200, SeenH / 2 + 200);
    Compare("zoomed in");
    View({1300, 1000}, SeenW + 200, SeenH + 200);
    Compare("zoomed back out");
    if (::testing::Test::HasFailure()) return;

    // A drag of a decision in view, across others and beyond the held part.
    auto* Pressed = static_cast<TControl*>(Shown.Form->FindComponent("S2015"));
    Shown.Designer->Select(Pressed);
    Application->ProcessMessages();
    const TPoint Grab = Pressed->Parent()->ClientToForm({Pressed->Left() + 9, Pressed->Top() + 9});
    const TRect Held = Host->ViewArea();
    ASSERT_TRUE(PtInRect(Held, Grab)) << "the dragged decision is in view";
    const designer::TView& Mapping = Host->View();
    const TPoint Start = Mapping.ToWindow(Grab);
    auto Send = [&](uint32_t Msg, TPoint Window, TShiftState Shift) {
        Host->Deliver({Msg, 0, Mapping.ToForm(Window), Shift});
        Application->ProcessMessages();
    };
    Compare("with the state selected");
    Send(WM_LBUTTONDOWN, Start, {ssLeft});
    const TPoint Steps[] = {{3, 0}, {40, 25}, {-130, 70}, {900, 600}, {22, 13}};
    for (size_t I = 0; I < std::size(Steps); ++I) {
        Send(WM_MOUSEMOVE, {Start.X + Steps[I].X, Start.Y + Steps[I].Y}, {ssLeft});
        Compare("after move " + std::to_string(I + 1));
        if (::testing::Test::HasFailure()) return;
    }
    Send(WM_LBUTTONUP, {Start.X + 22, Start.Y + 13}, {});
    Compare("after the release");
    // Panned while the decision is where it was dropped.
    View({Held.Left + 150, Held.Top - 60}, SeenW + 200, SeenH + 200);
    Compare("panned after the drag");
}

INSTANTIATE_TEST_SUITE_P(Zooms, DesignerViewRepaint, ::testing::Values(25, 100, 400),
                         [](const ::testing::TestParamInfo<int32_t>& Info) { return "At" + std::to_string(Info.param); });
