#pragma once
// The form area: the designed form's picture in the window, its zoom, its
// scroll and panning, the overview, and which mouse and key input reaches the
// form. The window hands it every input message and draws it once a frame.

#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "FormHost.h"
#include "Session.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace designer {

class TFormAreaPanel {
public:
    TFormAreaPanel(TSession& Session, TFormAreaWindowSystem& Host, SDL_Renderer* Renderer)
        : FSession(Session), FHost(Host), FRenderer(Renderer) {
        // The window holds what the area shows of the form, not all of it.
        FHost.FollowView(true);
    }
    ~TFormAreaPanel();
    TFormAreaPanel(const TFormAreaPanel&) = delete;
    TFormAreaPanel& operator=(const TFormAreaPanel&) = delete;

    // An input message from the window, after the commands' keys: to the
    // form when it takes it, a palette class dropped where Dragged is let go,
    // in Run mode a click on a state its breakpoint. False when the loop has
    // nothing to settle (Run mode: nothing is delivered to the designed form).
    bool Route(const platform::TInputMessage& In, bool DialogUp, const std::string& Dragged);
    // The second press of a double click (the window system counts them,
    // whatever the frames): on a sub-state, its sub-diagram is shown.
    void DoubleClicked(const platform::TInputMessage& In, bool DialogUp);
    // Space held over the form makes the left button pan (the key still reaches the form).
    void NoteKey(const platform::TInputMessage& In, bool DialogUp);

    // Once a frame, before ImGui's: the form's picture onto the texture.
    void UpdateTexture();
    // Once a frame, inside ImGui's: the area and the overview.
    void Draw();
    void DrawOverview();
    // After ImGui's frame is rendered: what lies over the area, the cursor.
    void AfterRender();

    // Zooms to Percent keeping the area's middle where it is.
    void ZoomTo(int32_t Percent) { ZoomTo(Percent, nullptr); }
    int32_t Zoom() const { return FHost.Zoom(); }
    // The whole form in view, next frame.
    void Fit() { FFitWanted = true; }
    // The selected control in the middle of the area, next frame.
    void ShowSelection() { FScrollWanted = true; }
    bool& OverviewShown() { return FOverviewShown; }
    bool Hovered() const { return FFormHovered; }
    // Whether the form's picture is held by a pan.
    bool Panning() const { return FPanning; }

private:
    bool TakesInput(const platform::TInputMessage& In, bool DialogUp);
    // Whether a point of the form (form coordinates) shows in the window: on
    // the picture, inside the form area's visible part, under no menu or
    // panel drawn over it.
    bool Shows(platform::TPoint P) const;
    void NoteWhatCoversTheForm();
    // Zooms to Percent keeping the form's point under At (window coordinates;
    // nil: the area's middle) where it is.
    void ZoomTo(int32_t Percent, const ImVec2* At);
    // What the area shows of the form's picture, form coordinates: the page
    // the session shows (the whole form, or one machine drilled into).
    platform::TRect PageShown() const;
    // The breadcrumb bar over the form, while the form has levels: a click
    // on a crumb goes back up to it.
    void DrawBreadcrumb();
    // Scrolls so that form point P is in the middle of the form area, as far as the form lets it.
    void CentreOn(platform::TPoint P);
    float Scale() const { return static_cast<float>(FHost.Zoom()) / 100.0f; }
    // The part of the form the window is to hold (form coordinates): what the
    // area showed last frame, with some to spare.
    platform::TRect HeldArea() const;
    // The overview's map of the page, W x H at Fit: made again when the form changed.
    void UpdateMap(int32_t W, int32_t H, float Fit);

    TSession& FSession;
    TFormAreaWindowSystem& FHost;
    SDL_Renderer* FRenderer;
    SDL_Texture* FFormTexture = nullptr;
    int32_t FTextureW = 0, FTextureH = 0;  // the part of the form the window holds
    int32_t FPictureW = 0, FPictureH = 0;  // the whole form's picture
    SDL_Texture* FMapTexture = nullptr;    // the overview's map
    int32_t FMapW = 0, FMapH = 0;
    platform::TRect FMapPage;
    uint64_t FMapPresentations = 0;
    double FMapMade = 0;
    ImVec2 FFormOrigin{0, 0};  // where the form's client area is on the window
    bool FFormHovered = false, FFormFocused = false, FFormVisible = true;
    platform::TShiftState FPressedOnForm;  // the buttons that went down over the form and are not up yet
    ImRect FFormClip;             // the form area's visible part, window coordinates
    std::vector<ImRect> FAbove;   // what the last frame drew over the form area
    bool FScrollWanted = false;  // bring the selection into view next frame
    bool FFitWanted = false;     // zoom so that the whole form shows, next frame
    bool FZoomScroll = false;    // the scroll that keeps a point in place, next frame
    ImVec2 FZoomScrollTo{0, 0};
    ImVec2 FScroll{0, 0};        // the form area's scroll, last frame
    bool FSpaceDown = false;     // Space held over the form: the left button pans
    bool FPanning = false;       // a Space+drag or middle-button drag is moving the view
    bool FOverviewShown = true;
    ImVec2 FAreaSize{660, 700};  // the form area's visible size, last frame
    ImVec2 FFitArea{660, 700};   // the same with no scroll bars
    bool FDrawnOutsidePaint = false;  // a drag drew on the form's surface last frame
    bool FMarked = false, FMarkedLayout = false;  // a comparison's marks, as last uploaded
    platform::TRect FPage;       // the page shown this frame, form coordinates
    std::vector<TCrumb> FLevelsShown;  // the level it is
    std::string FCrumbsNoted;    // the crumbs' places as last traced
};

} // namespace designer
