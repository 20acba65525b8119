#include "FormArea.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Attach.h"
#include "Levels.h"
#include "Marks.h"
#include "Panels.h"
#include "RunSource.h"
#include "Wiring.h"
#include "platform/Application.h"
#include "statmach/Statmach.h"

namespace designer {

using namespace platform;


TFormAreaPanel::~TFormAreaPanel() {
    if (FFormTexture) SDL_DestroyTexture(FFormTexture);
    if (FMapTexture) SDL_DestroyTexture(FMapTexture);
}

void TFormAreaPanel::NoteKey(const TInputMessage& In, bool DialogUp) {
    if ((In.Msg == WM_KEYDOWN || In.Msg == WM_KEYUP) && In.Key == VK_SPACE)
        FSpaceDown = In.Msg == WM_KEYDOWN && (FSpaceDown || (FFormHovered && !ImGui::GetIO().WantTextInput && !DialogUp));
}

bool TFormAreaPanel::Route(const TInputMessage& In, bool DialogUp, const std::string& Dragged) {
    const bool OverForm = Shows(In.Pos);
    if (TRunSource* Run = FSession.RunSource()) {
        // In Run mode a click on a state sets or clears its breakpoint; nothing is edited.
        if (In.Msg == WM_LBUTTONDOWN && OverForm && !DialogUp)
            if (auto* State = dynamic_cast<statmach::TStateControl*>(Run->Form()->ControlAtFormPos(In.Pos, true)))
                Guarded(FSession, [&] {
                    FSession.ToggleBreakpoint(State->Name());
                    FHost.Invalidate();
                });
        return false;
    }
    if (In.Msg == WM_LBUTTONUP && !Dragged.empty() && OverForm && !DialogUp) {
        // A class dragged from the palette drops where it is let go, as a click there would.
        FHost.Deliver({WM_LBUTTONDOWN, 0, In.Pos, In.Shift + TShiftState{ssLeft}});
        FHost.Deliver(In);
    } else if (TakesInput(In, DialogUp)) {
        FHost.Deliver(In);
    }
    return true;
}

void TFormAreaPanel::DoubleClicked(const TInputMessage& In, bool DialogUp) {
    if (DialogUp || !Shows(In.Pos)) return;
    Guarded(FSession, [&] { FSession.OpenAt(In.Pos); });
}

void TFormAreaPanel::UpdateTexture() {
    FSession.FollowRun();
    TRunSource* Run = FSession.RunSource();
    TCustomForm* Form = Run ? static_cast<TCustomForm*>(Run->Form()) : FSession.Form();
    FHost.Show(Form->Handle());
    FPictureW = WindowSide(Form->Width());
    FPictureH = WindowSide(Form->Height());
    // The window holds what the area shows of the form, and what comes into
    // view is painted now; the rest of the form is not painted at all.
    for (const TRect& R : FHost.SetViewArea(HeldArea())) {
        Form->InvalidateFormRect(R);
        Form->PaintNow();
    }
    Application->ProcessMessages();
    const TSurface* S = FHost.Picture();
    if (!S) return;
    const bool Resized = !FFormTexture || FTextureW != S->Width() || FTextureH != S->Height();
    if (Resized) {
        if (FFormTexture) SDL_DestroyTexture(FFormTexture);
        FTextureW = S->Width();
        FTextureH = S->Height();
        FFormTexture = SDL_CreateTexture(FRenderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         std::max(FTextureW, 1), std::max(FTextureH, 1));
    }
    // A comparison's marks come and go, or take layout in, with nothing of the form presented.
    const bool Marked = !Run && FSession.Comparison();
    if (Marked != FMarked || (Marked && FSession.ComparisonLayoutShown() != FMarkedLayout)) FHost.Invalidate();
    FMarked = Marked;
    FMarkedLayout = FSession.ComparisonLayoutShown();
    if (Run || FSession.ShownCoverage() || Marked) {
        // What is drawn over the form is drawn on a copy of what the window
        // holds of it, all of that each time.
        if (!FHost.UploadChanged(FFormTexture, Resized)) return;
        TSurface Picture = *S;
        const TRect Held = FHost.ViewArea();
        TCanvas Over;
        Over.Bind(&Picture, {-Held.Left, -Held.Top}, {0, 0, Picture.Width(), Picture.Height()});
        PaintMarks(FSession, Over);
        SDL_UpdateTexture(FFormTexture, nullptr, Picture.Pixels(), Picture.Width() * 4);
        return;
    }
    // A band or a move outline is drawn straight on the form's surface, with
    // nothing presented: while such a drag goes on the whole picture goes up.
    // A wire's rubber line is presented, and only where it is.
    TDesigner* Designer = Form->Designer();
    // The frame after such a drag too, for what its end took away.
    const bool DrawnOutsidePaint = Designer && Designer->Dragging() && !FSession.Wiring().Wiring();
    FHost.UploadChanged(FFormTexture, Resized || DrawnOutsidePaint || FDrawnOutsidePaint);
    FDrawnOutsidePaint = DrawnOutsidePaint;
}

TRect TFormAreaPanel::HeldArea() const {
    // What the area showed last frame, form coordinates.
    const float Zoom = Scale();
    // A zoom's scroll, waiting for this frame, is where the area will be.
    const ImVec2 Scroll = FZoomScroll ? ImVec2(std::max(0.0f, FZoomScrollTo.x), std::max(0.0f, FZoomScrollTo.y)) : FScroll;
    const int32_t Left = FPage.Left + static_cast<int32_t>(std::floor(Scroll.x / Zoom));
    const int32_t Top = FPage.Top + static_cast<int32_t>(std::floor(Scroll.y / Zoom));
    const TRect Seen{Left, Top, Left + static_cast<int32_t>(std::ceil(FAreaSize.x / Zoom)) + 1,
                     Top + static_cast<int32_t>(std::ceil(FAreaSize.y / Zoom)) + 1};
    return FHost.HoldFor(Seen);
}

void TFormAreaPanel::ZoomTo(int32_t Percent, const ImVec2* At) {
    Percent = std::clamp(Percent, MinZoom, MaxZoom);
    if (Percent == FHost.Zoom()) return;
    // The form point under At (or the area's middle) stays where it is: the
    // view's origin moves, and the area scrolls to put it there.
    const ImVec2 Pointer = At ? *At : ImVec2(FFormClip.Min.x + FAreaSize.x / 2, FFormClip.Min.y + FAreaSize.y / 2);
    TView View = FHost.View();
    View.ZoomAbout(Percent, {static_cast<int32_t>(Pointer.x), static_cast<int32_t>(Pointer.y)});
    // Where the page's corner is with no scroll, less where it is to be.
    const float Was = Scale(), Now = static_cast<float>(View.Zoom) / 100.0f;
    FHost.SetZoom(View.Zoom);
    FZoomScrollTo = ImVec2(FFormOrigin.x + FScroll.x + static_cast<float>(FPage.Left) * (Was - Now) - static_cast<float>(View.Origin.X),
                           FFormOrigin.y + FScroll.y + static_cast<float>(FPage.Top) * (Was - Now) - static_cast<float>(View.Origin.Y));
    FZoomScroll = true;
    FSession.Note("zoom\t" + std::to_string(View.Zoom));
}

void TFormAreaPanel::CentreOn(TPoint P) {
    FZoomScrollTo = ImVec2(static_cast<float>(FHost.View().Scaled(P.X - FPage.Left)) - FAreaSize.x / 2,
                           static_cast<float>(FHost.View().Scaled(P.Y - FPage.Top)) - FAreaSize.y / 2);
    FZoomScroll = true;
}

TRect TFormAreaPanel::PageShown() const {
    TRect Page = FSession.PageRect();
    if (!IntersectRect(Page, Page, {0, 0, FPictureW, FPictureH})) return {0, 0, FPictureW, FPictureH};
    return Page;
}

void TFormAreaPanel::DrawBreadcrumb() {
    const std::vector<TCrumb> Levels = FSession.Levels();
    if (!ImGui::BeginMenuBar()) return;
    std::string Places;
    TCustomForm* Shown = FSession.RunSource() ? static_cast<TCustomForm*>(FSession.RunSource()->Form()) : FSession.Form();
    for (size_t I = 0; I <= Levels.size(); ++I) {
        const std::string Label = I == 0 ? Shown->Name() : Levels[I - 1].Label();
        if (I > 0) ImGui::TextDisabled(">");
        ImGui::PushID(static_cast<int>(I));
        // The page shown is the last crumb; the ones before it go back up.
        if (I == Levels.size()) {
            ImGui::TextUnformatted(Label.c_str());
        } else if (ImGui::MenuItem(Label.c_str())) {
            Guarded(FSession, [&] { FSession.LevelUp(I); });
        }
        const ImVec2 Min = ImGui::GetItemRectMin(), Max = ImGui::GetItemRectMax();
        Places += "\t" + Label + "\t" + std::to_string(static_cast<int>((Min.x + Max.x) / 2)) + "\t" +
                  std::to_string(static_cast<int>((Min.y + Max.y) / 2));
        ImGui::PopID();
    }
    if (!Levels.empty()) {
        ImGui::TextDisabled("   (Alt+Up: up a level)");
    }
    ImGui::EndMenuBar();
    // Where each crumb is, for scripts that drive the real window.
    if (Places != FCrumbsNoted) {
        FCrumbsNoted = Places;
        FSession.Note("crumbs" + Places);
    }
}

namespace {

// The box R (map pixels) in Pixel, cut to the map; Frame: its edges only.
void MapBox(TSurface& Map, TRect R, uint32_t Pixel, bool Frame) {
    R.Right = std::max(R.Right, R.Left + 1);
    R.Bottom = std::max(R.Bottom, R.Top + 1);
    auto Put = [&](TRect Part) {
        if (IntersectRect(Part, Part, {0, 0, Map.Width(), Map.Height()})) Map.FillPixels(Part, Pixel);
    };
    if (!Frame) return Put(R);
    Put({R.Left, R.Top, R.Right, R.Top + 1});
    Put({R.Left, R.Bottom - 1, R.Right, R.Bottom});
    Put({R.Left, R.Top, R.Left + 1, R.Bottom});
    Put({R.Right - 1, R.Top, R.Right, R.Bottom});
}

// Parent's controls on the map of Page at Fit map pixels a form pixel: a
// window as its colour in a frame, with its own controls on it; any other
// control as a dark box.
void MapControls(TWinControl* Parent, TSurface& Map, const TRect& Page, float Fit) {
    for (int32_t I = 0; I < Parent->ControlCount(); ++I) {
        TControl* C = Parent->Controls(I);  // a designed form shows its hidden controls too
        const TPoint P = Parent->ClientToForm({C->Left(), C->Top()});
        const TRect R{static_cast<int32_t>(std::floor(static_cast<float>(P.X - Page.Left) * Fit)),
                      static_cast<int32_t>(std::floor(static_cast<float>(P.Y - Page.Top) * Fit)),
                      static_cast<int32_t>(std::floor(static_cast<float>(P.X + C->Width() - Page.Left) * Fit)),
                      static_cast<int32_t>(std::floor(static_cast<float>(P.Y + C->Height() - Page.Top) * Fit))};
        if (R.Right < 0 || R.Bottom < 0 || R.Left >= Map.Width() || R.Top >= Map.Height()) continue;
        if (C->IsWindowed()) {
            MapBox(Map, R, TSurface::ToPixel(C->Color()), false);
            MapBox(Map, R, TSurface::ToPixel(clBtnShadow), true);
            MapControls(static_cast<TWinControl*>(C), Map, Page, Fit);
        } else {
            MapBox(Map, R, TSurface::ToPixel(clGray), false);
        }
    }
}

} // namespace

void TFormAreaPanel::UpdateMap(int32_t W, int32_t H, float Fit) {
    W = std::max(W, 1);
    H = std::max(H, 1);
    // Made again when the form has put something on screen since, at most
    // twice a second: a map of 10,000 controls takes about a millisecond.
    const bool Sized = FMapTexture && W == FMapW && H == FMapH && FPage == FMapPage;
    const bool Fresh = FHost.Presentations() == FMapPresentations;
    if (Sized && (Fresh || ImGui::GetTime() - FMapMade < 0.5)) return;
    TCustomForm* Form = FSession.Form();
    TSurface Map(W, H, Form->Color());
    MapControls(Form, Map, FPage, Fit);
    if (!Sized) {
        if (FMapTexture) SDL_DestroyTexture(FMapTexture);
        FMapTexture = SDL_CreateTexture(FRenderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, W, H);
        FMapW = W;
        FMapH = H;
        FMapPage = FPage;
    }
    if (FMapTexture) SDL_UpdateTexture(FMapTexture, nullptr, Map.Pixels(), W * 4);
    FMapPresentations = FHost.Presentations();
    FMapMade = ImGui::GetTime();
}

void TFormAreaPanel::DrawOverview() {
    if (!FOverviewShown || !FFormTexture || FSession.RunSource()) return;
    FirstPlace(0, 596, 240, 180);
    if (ImGui::Begin("Overview", &FOverviewShown, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
        const ImVec2 Room = ImGui::GetContentRegionAvail();
        const float PageW = static_cast<float>(std::max(FPage.Width(), 1)), PageH = static_cast<float>(std::max(FPage.Height(), 1));
        const float Fit = std::min(Room.x / PageW, Room.y / PageH);
        if (Fit > 0) {
            const ImVec2 Corner = ImGui::GetCursorScreenPos();
            const ImVec2 Size(PageW * Fit, PageH * Fit);
            UpdateMap(static_cast<int32_t>(Size.x), static_cast<int32_t>(Size.y), Fit);
            if (FMapTexture)
                ImGui::Image(FMapTexture, Size);
            else
                ImGui::Dummy(Size);
            // The part the form area shows, in form pixels, then here.
            const float Zoom = Scale();
            const ImVec2 Seen(FScroll.x / Zoom, FScroll.y / Zoom);
            const ImVec2 SeenSize(FAreaSize.x / Zoom, FAreaSize.y / Zoom);
            ImDrawList* Draw = ImGui::GetWindowDrawList();
            const ImVec2 Min(Corner.x + Seen.x * Fit, Corner.y + Seen.y * Fit);
            const ImVec2 Max(std::min(Min.x + SeenSize.x * Fit, Corner.x + Size.x), std::min(Min.y + SeenSize.y * Fit, Corner.y + Size.y));
            Draw->AddRectFilled(Min, Max, IM_COL32(0x33, 0x66, 0xCC, 0x30));
            Draw->AddRect(Min, Max, IM_COL32(0x33, 0x66, 0xCC, 0xFF), 0, 0, 2);
            if (ImGui::IsItemHovered() && ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
                const ImVec2 M = ImGui::GetIO().MousePos;
                CentreOn({static_cast<int32_t>((M.x - Corner.x) / Fit), static_cast<int32_t>((M.y - Corner.y) / Fit)});
            }
        }
    }
    ImGui::End();
}

void TFormAreaPanel::Draw() {
    FFormFocused = false;
    TCustomForm* Form = FSession.Form();
    FirstPlace(240, 20, 660, 576);
    const ImGuiIO& IO = ImGui::GetIO();
    // Ctrl+wheel zooms about the pointer; the plain wheel scrolls.
    if (FFormHovered && IO.KeyCtrl && IO.MouseWheel != 0) {
        const ImVec2 Pointer = IO.MousePos;
        ZoomTo(ZoomStep(FHost.Zoom(), IO.MouseWheel > 0 ? 1 : -1), &Pointer);
    }
    // A page drilled into (or back out of) shows from its top left corner.
    FPage = PageShown();
    if (std::vector<TCrumb> Levels = FSession.Levels(); Levels != FLevelsShown) {
        FLevelsShown = std::move(Levels);
        FZoomScrollTo = ImVec2(0, 0);
        FZoomScroll = true;
    }
    if (FFitWanted) {
        FFitWanted = false;
        ZoomTo(FitZoom(static_cast<int32_t>(FFitArea.x), static_cast<int32_t>(FFitArea.y), std::max(FPage.Width(), 1),
                       std::max(FPage.Height(), 1)),
               nullptr);
        FZoomScrollTo = ImVec2(0, 0);
        FZoomScroll = true;
    }
    const bool Whole = FPage == TRect{0, 0, FPictureW, FPictureH};
    ImGui::SetNextWindowContentSize(Whole ? ImVec2(static_cast<float>(Form->ClientWidth()) * Scale(),
                                                   static_cast<float>(Form->ClientHeight()) * Scale())
                                          : ImVec2(static_cast<float>(FPage.Width()) * Scale(),
                                                   static_cast<float>(FPage.Height()) * Scale()));
    // The breadcrumb bar, while the form has levels to go to.
    const bool Crumbs = !FSession.Levels().empty() || HasSubdiagrams(FSession.Form());
    ImGui::Begin("Form", nullptr, ImGuiWindowFlags_HorizontalScrollbar | (IO.KeyCtrl ? ImGuiWindowFlags_NoScrollWithMouse : 0) |
                                      (Crumbs ? ImGuiWindowFlags_MenuBar : 0));
    if (Crumbs) DrawBreadcrumb();
    if (FZoomScroll) {
        FZoomScroll = false;
        ImGui::SetScrollX(std::max(0.0f, FZoomScrollTo.x));
        ImGui::SetScrollY(std::max(0.0f, FZoomScrollTo.y));
    }
    {
        // What the area shows of the form: its inner part less the padding
        // (the content region would be the form's own size, set above). Fit
        // counts the scroll bars' room too: a form that fits needs none.
        const ImGuiWindow* Area = ImGui::GetCurrentWindow();
        const ImVec2 Pad = ImGui::GetStyle().WindowPadding;
        FAreaSize = ImVec2(std::max(1.0f, Area->InnerRect.GetWidth() - 2 * Pad.x),
                           std::max(1.0f, Area->InnerRect.GetHeight() - 2 * Pad.y));
        FFitArea = ImVec2(FAreaSize.x + Area->ScrollbarSizes.x, FAreaSize.y + Area->ScrollbarSizes.y);
    }
    // The middle button drags the view (the form gets no use of it), and so
    // does the left with Space held.
    const bool Middle = ImGui::IsMouseDown(ImGuiMouseButton_Middle), Left = ImGui::IsMouseDown(ImGuiMouseButton_Left);
    if (!FPanning && ImGui::IsWindowHovered() &&
        ((Middle && ImGui::IsMouseClicked(ImGuiMouseButton_Middle)) || (FSpaceDown && Left && ImGui::IsMouseClicked(ImGuiMouseButton_Left))))
        FPanning = true;
    if (FPanning && !Middle && !Left) FPanning = false;
    if (FPanning) {
        ImGui::SetScrollX(ImGui::GetScrollX() - IO.MouseDelta.x);
        ImGui::SetScrollY(ImGui::GetScrollY() - IO.MouseDelta.y);
    }
    FScroll = ImVec2(ImGui::GetScrollX(), ImGui::GetScrollY());
    // Where the page's corner is drawn; the form's (0, 0) lies the page's offset before it.
    const ImVec2 PageCorner = ImGui::GetCursorScreenPos();
    ImVec2 Origin(PageCorner.x - static_cast<float>(FPage.Left) * Scale(), PageCorner.y - static_cast<float>(FPage.Top) * Scale());
    if (Origin.x != FFormOrigin.x || Origin.y != FFormOrigin.y) {
        FFormOrigin = Origin;
        FHost.SetOrigin({static_cast<int32_t>(Origin.x), static_cast<int32_t>(Origin.y)});
        // Where the form's client area lies in the window, for scripts that drive the real window.
        FSession.Note("origin\t" + std::to_string(static_cast<int>(Origin.x)) + "\t" + std::to_string(static_cast<int>(Origin.y)));
    }
    if (FScrollWanted) {
        // The selected control in the middle of the area, as far as the form lets it.
        FScrollWanted = false;
        const auto& Selection = FSession.Designer().Selection();
        auto* C = Selection.size() == 1 ? dynamic_cast<TControl*>(Selection[0]) : nullptr;
        if (C && C != Form && C->Parent()) {
            const TPoint At = C->Parent()->ClientToForm({C->Left() + C->Width() / 2, C->Top() + C->Height() / 2});
            ImGui::SetScrollX(std::max(0.0f, static_cast<float>(FHost.View().Scaled(At.X - FPage.Left)) - FAreaSize.x / 2));
            ImGui::SetScrollY(std::max(0.0f, static_cast<float>(FHost.View().Scaled(At.Y - FPage.Top)) - FAreaSize.y / 2));
        }
    }
    const ImVec2 Size(static_cast<float>(FPage.Width()) * Scale(), static_cast<float>(FPage.Height()) * Scale());
    if (FFormTexture && Size.x >= 1 && Size.y >= 1) {
        // The texture holds the part of the form the window holds: that
        // part of the page is drawn where it lies on the page.
        const TRect Held = FHost.ViewArea();
        TRect Part;
        if (IntersectRect(Part, Held, FPage)) {
            const float TexW = static_cast<float>(std::max(FTextureW, 1)), TexH = static_cast<float>(std::max(FTextureH, 1));
            const ImVec2 Min(PageCorner.x + static_cast<float>(Part.Left - FPage.Left) * Scale(),
                             PageCorner.y + static_cast<float>(Part.Top - FPage.Top) * Scale());
            const ImVec2 Max(PageCorner.x + static_cast<float>(Part.Right - FPage.Left) * Scale(),
                             PageCorner.y + static_cast<float>(Part.Bottom - FPage.Top) * Scale());
            ImGui::GetWindowDrawList()->AddImage(
                FFormTexture, Min, Max,
                ImVec2(static_cast<float>(Part.Left - Held.Left) / TexW, static_cast<float>(Part.Top - Held.Top) / TexH),
                ImVec2(static_cast<float>(Part.Right - Held.Left) / TexW, static_cast<float>(Part.Bottom - Held.Top) / TexH));
        }
        // The picture takes the left button itself: a drag on it is the
        // form's (a move, a band, a wire), never a move of the Form panel.
        ImGui::SetCursorScreenPos(PageCorner);
        ImGui::InvisibleButton("##form", Size);
    }
    FFormHovered = ImGui::IsItemHovered();
    FFormVisible = ImGui::IsItemVisible();
    if (ImGui::IsWindowFocused()) FFormFocused = true;
    FFormClip = ImGui::GetCurrentWindow()->InnerClipRect;  // inside the title bar and scroll bars
    ImGui::End();
}

bool TFormAreaPanel::Shows(TPoint P) const {
    if (P.X < FPage.Left || P.Y < FPage.Top || P.X >= FPage.Right || P.Y >= FPage.Bottom || !FFormVisible) return false;
    const ImVec2 At(FFormOrigin.x + static_cast<float>(P.X) * Scale(), FFormOrigin.y + static_cast<float>(P.Y) * Scale());
    if (!FFormClip.Contains(At)) return false;
    for (const ImRect& R : FAbove)
        if (R.Contains(At)) return false;
    return true;
}

// The windows ImGui drew after the form area's (menus, popups, a panel
// dragged over it) are on top of it: a click there is theirs.
void TFormAreaPanel::NoteWhatCoversTheForm() {
    FAbove.clear();
    const ImGuiContext& G = *ImGui::GetCurrentContext();
    bool Past = false;
    for (const ImGuiWindow* W : G.Windows) {
        if (!Past) {
            Past = std::strcmp(W->Name, "Form") == 0;
            continue;
        }
        // A tooltip follows the pointer and takes no clicks. A child window
        // lies inside its parent, but a menu opened from a menu (File > Open
        // recent) is a child popup that reaches out of it, over the form.
        const bool Child = (W->Flags & ImGuiWindowFlags_ChildWindow) && !(W->Flags & ImGuiWindowFlags_Popup);
        if (W->Active && !W->Hidden && !Child && !(W->Flags & ImGuiWindowFlags_Tooltip)) FAbove.push_back(W->Rect());
    }
}

void TFormAreaPanel::AfterRender() {
    NoteWhatCoversTheForm();
    if (FPanning || (FSpaceDown && FFormHovered))
        FHost.ApplyCursor(crHandPoint);
    else if (FFormHovered)
        FHost.ApplyCursor();
}

// Whether the form takes this input: a press over its picture while no
// dialog is up, the pointer moving over it or with a button that went down
// there, that button's release, and keys while the form area has the focus
// and no text field wants them.
bool TFormAreaPanel::TakesInput(const TInputMessage& In, bool DialogUp) {
    const bool OverForm = Shows(In.Pos);
    const TShiftState Buttons{ssLeft, ssRight, ssMiddle};
    auto Button = [](uint32_t Msg) {
        return Msg == WM_LBUTTONDOWN || Msg == WM_LBUTTONUP ? ssLeft : Msg == WM_RBUTTONDOWN || Msg == WM_RBUTTONUP ? ssRight : ssMiddle;
    };
    switch (In.Msg) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
        if (!OverForm || DialogUp || (FSpaceDown && In.Msg == WM_LBUTTONDOWN)) return false;
        FPressedOnForm.Include(Button(In.Msg));
        return true;
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
        if (!FPressedOnForm.Contains(Button(In.Msg))) return false;
        FPressedOnForm.Exclude(Button(In.Msg));
        return true;
    case WM_MOUSEMOVE: return OverForm || !(FPressedOnForm * Buttons).Empty();
    case WM_KEYDOWN: case WM_KEYUP: {
        // A wiring gesture a quick fix started from the Problems panel ends
        // with Escape wherever the keys are.
        const bool EndsWiring = In.Key == VK_ESCAPE && FSession.Wiring().Wiring();
        return (FFormFocused || EndsWiring) && !ImGui::GetIO().WantTextInput && !DialogUp;
    }
    default: return false;
    }
}

} // namespace designer
