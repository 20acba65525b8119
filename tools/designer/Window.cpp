#include "Window.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>

#include "Arrange.h"
#include "Attach.h"
#include "Commands.h"
#include "FileKinds.h"
#include "FormHost.h"
#include "Panels.h"
#include "Settings.h"
#include "Simulation.h"
#include "Wiring.h"
#include "platform/Application.h"
#include "platform/DesignerEdits.h"
#include "platform/Graphics/Png.h"
#include "statmach/Statmach.h"

namespace designer {

using namespace platform;

namespace {

// ---- ImGui draw data onto an SDL renderer

void RenderDrawData(SDL_Renderer* Renderer, ImDrawData* Data) {
    SDL_Rect OldClip;
    SDL_RenderGetClipRect(Renderer, &OldClip);
    for (int N = 0; N < Data->CmdListsCount; ++N) {
        const ImDrawList* List = Data->CmdLists[N];
        const ImDrawVert* V = List->VtxBuffer.Data;
        const ImDrawIdx* I = List->IdxBuffer.Data;
        for (const ImDrawCmd& Cmd : List->CmdBuffer) {
            if (Cmd.UserCallback) {
                Cmd.UserCallback(List, &Cmd);
                continue;
            }
            SDL_Rect Clip{static_cast<int>(Cmd.ClipRect.x), static_cast<int>(Cmd.ClipRect.y),
                          static_cast<int>(Cmd.ClipRect.z - Cmd.ClipRect.x), static_cast<int>(Cmd.ClipRect.w - Cmd.ClipRect.y)};
            if (Clip.w <= 0 || Clip.h <= 0) continue;
            SDL_RenderSetClipRect(Renderer, &Clip);
            const ImDrawVert* Base = V + Cmd.VtxOffset;
            SDL_RenderGeometryRaw(Renderer, static_cast<SDL_Texture*>(Cmd.GetTexID()),
                                  reinterpret_cast<const float*>(&Base->pos), sizeof(ImDrawVert),
                                  reinterpret_cast<const SDL_Color*>(&Base->col), sizeof(ImDrawVert),
                                  reinterpret_cast<const float*>(&Base->uv), sizeof(ImDrawVert),
                                  static_cast<int>(List->VtxBuffer.Size - Cmd.VtxOffset), I + Cmd.IdxOffset,
                                  static_cast<int>(Cmd.ElemCount), sizeof(ImDrawIdx));
        }
    }
    SDL_RenderSetClipRect(Renderer, OldClip.w > 0 ? &OldClip : nullptr);
}

SDL_Texture* FontTexture(SDL_Renderer* Renderer) {
    unsigned char* Pixels;
    int W, H;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&Pixels, &W, &H);
    SDL_Texture* T = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, W, H);
    SDL_UpdateTexture(T, nullptr, Pixels, W * 4);
    SDL_SetTextureBlendMode(T, SDL_BLENDMODE_BLEND);
    ImGui::GetIO().Fonts->SetTexID(T);
    return T;
}

// The window: the menu bar and keys from the command table, the panels laid
// out around the form area, and the loop that feeds the form host.
class TWindow {
public:
    TWindow(TSession& S, TFormHost& Host, SDL_Window* W, SDL_Renderer* R, std::string Shot, TSettings& Settings)
        : FSession(S), FHost(Host), FWindow(W), FRenderer(R), FShotPath(std::move(Shot)), FSettings(Settings) {
        FHost.Attach(W);
        AddCommands();
    }
    ~TWindow() { FHost.Attach(nullptr); }
    int Run();

private:
    void AddCommands();
    // What the user asked for, through a menu, a key or the window's close button.
    void AskNew();
    void AskOpen();
    void Save();
    void AskQuit();
    void FormArea();
    void UpdateFormTexture();
    bool TakesInput(const TInputMessage& In);
    // Whether a point of the form (form coordinates) shows in the window: on
    // the picture, inside the form area's visible part, under no menu or
    // panel drawn over it.
    bool Shows(TPoint P) const;
    void NoteWhatCoversTheForm();
    // Zooms to Percent keeping the form's point under At (window coordinates;
    // nil: the area's middle) where it is.
    void ZoomTo(int32_t Percent, const ImVec2* At);
    // Scrolls so that form point P is in the middle of the form area, as far as the form lets it.
    void CentreOn(TPoint P);
    // The small picture of the whole form with the visible part framed; a
    // click or a drag there moves the view.
    void Overview();
    float Scale() const { return static_cast<float>(FHost.Zoom()) / 100.0f; }
    // Selects the next component whose name or caption holds the find text, and shows it.
    void FindNext();
    void FindWindow();
    // File > Attach to program...: the programs open to attach, by name and pid.
    void AttachWindow();
    bool FAttachShown = false;
    // The panels follow the window's size: placed again when it changes, or when asked.
    void LayOut();
    // Notes each panel that does not lie inside the window (the frame after a layout).
    void NoteOutside();
    ImVec2 FLaidOut{0, 0};
    bool FResetLayout = false, FCheckLayout = false;

    TSession& FSession;
    TFormHost& FHost;
    TCommands FCommands;
    SDL_Window* FWindow;
    SDL_Renderer* FRenderer;
    SDL_Texture* FFormTexture = nullptr;
    int32_t FTextureW = 0, FTextureH = 0;
    ImVec2 FFormOrigin{0, 0};  // where the form's client area is on the window
    bool FFormHovered = false, FFormFocused = false, FFormVisible = true;
    TShiftState FPressedOnForm;  // the buttons that went down over the form and are not up yet
    ImRect FFormClip;             // the form area's visible part, window coordinates
    std::vector<ImRect> FAbove;   // what the last frame drew over the form area
    bool FQuit = false;
    bool FKeysShown = false;
    bool FFindShown = false, FFocusFind = false;
    std::string FFindText;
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
    TPalettePanel FPalette{FSession, FRenderer};
    TComponentTreePanel FTree{FSession};
    TInspectorPanel FInspector{FSession};
    TRunPanel FRunPanel{FSession};
    TProblemsPanel FProblems{FSession, [this](TComponent* C) {
                                 FSession.Designer().Select(C);
                                 FScrollWanted = true;
                             }};
    TStatusLine FStatusLine{FSession, [this] { return FHost.Zoom(); }};
    TDialogs FDialogs{FSession, FHost, [this] { FQuit = true; }};
    std::string FShotPath;
    bool FShotWanted = false;
    TSettings& FSettings;
    std::string FSeenFile;  // the session's file when the recent files last heard of it
    bool FDrawnOutsidePaint = false;  // a drag drew on the form's surface last frame
    ImVec2 FPointer{-1, -1};          // where the window's last motion event put the pointer
    unsigned FHeld = 0;               // the buttons held, by the window's own events (bit 0: left)
};

// The window's picture as it was just rendered.
void SaveWindowPicture(SDL_Renderer* Renderer, const std::string& Path) {
    int W = 0, H = 0;
    SDL_GetRendererOutputSize(Renderer, &W, &H);
    TSurface S(W, H);
    if (SDL_RenderReadPixels(Renderer, nullptr, SDL_PIXELFORMAT_XRGB8888, S.Pixels(), W * 4) != 0)
        throw Exception(std::string("cannot read the window's pixels: ") + SDL_GetError());
    SavePng(S, Path);
}

void TWindow::UpdateFormTexture() {
    TSimulation* Sim = FSession.Simulation();
    TCustomForm* Form = Sim ? static_cast<TCustomForm*>(Sim->Form()) : FSession.Form();
    FHost.Show(Form->Handle());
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
    if (Sim || FSession.ShownCoverage()) {
        // What is drawn over the form is drawn on a copy of it, all of it each time.
        if (!FHost.UploadChanged(FFormTexture, Resized)) return;
        TSurface Picture = FSession.Picture();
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

void TWindow::AskNew() {
    if (FSession.Dirty())
        FDialogs.Ask(dlgAskNew);
    else
        FDialogs.Ask(dlgNewForm);
}

void TWindow::AskOpen() { FDialogs.Ask(FSession.Dirty() ? dlgAskOpen : dlgOpen); }

void TWindow::Save() {
    // A live view's or a replay's name is no file to save to.
    if (FSession.FileName().empty() || !IsFormFile(FSession.FileName()))
        FDialogs.Ask(dlgSaveAs);
    else
        Guarded(FSession, [&] { FSession.Save(FSession.FileName()); });
}

void TWindow::AskQuit() {
    if (FSession.Dirty())
        FDialogs.Ask(dlgAskQuit);
    else
        FQuit = true;
}

void TWindow::AddCommands() {
    // The commands outlive this function, and the session makes a new
    // designer for each new form: each asks for the designer when it runs.
    TSession* const S = &FSession;
    // Run mode edits nothing.
    auto Editing = [S] { return S->Simulation() == nullptr; };
    auto Selected = [S] { return !S->Simulation() && !S->Designer().Selection().empty(); };
    const TShiftState Ctrl{ssCtrl}, CtrlShift{ssCtrl, ssShift};
    auto Key = [](char C, TShiftState Shift) { return TShortcut{static_cast<WPARAM>(C), Shift}; };
    FCommands.Add({"File/New", Key('N', Ctrl), ksAnywhere, nullptr, [this] { AskNew(); }});
    FCommands.Add({"File/Open...", Key('O', Ctrl), ksAnywhere, nullptr, [this] { AskOpen(); }});
    FCommands.Add({"File/Save", Key('S', Ctrl), ksAnywhere, nullptr, [this] { Save(); }});
    FCommands.Add({"File/Save As...", Key('S', CtrlShift), ksAnywhere, nullptr, [this] { FDialogs.Ask(dlgSaveAs); }});
    FCommands.Add({"File/Open recent", {}, ksAnywhere, [this] { return !FSettings.Recent().empty(); }, [] {}, nullptr,
                   false, false, [this] {
                       // Only what is a form file now (one moved away, or a name that was never a file, is not offered).
                       for (const std::string& P : FSettings.Recent())
                           if (IsFormFile(P) && ImGui::MenuItem(P.c_str())) FDialogs.OpenFile(P);
                   }});
    FCommands.Add({"File/Generate header", {}, ksAnywhere,
                   [this] { return !FSession.FileName().empty() && !FSession.Simulation(); },
                   [this] { Guarded(FSession, [&] { FSession.GenerateHeader(); }); }});
    FCommands.Add({"File/Attach to program...", {}, ksAnywhere, [S] { return !S->Simulation() && !S->Dirty(); },
                   [this] { FAttachShown = true; }});
    FCommands.Add({"File/Replay trace...", {}, ksAnywhere, [S] { return !S->Simulation() && !S->Dirty(); },
                   [this] { FDialogs.Ask(dlgReplay); }});
    FCommands.Add({"File/Quit", Key('Q', Ctrl), ksAnywhere, nullptr, [this] { AskQuit(); }, nullptr, true});
    FCommands.Add({"Edit/Undo", Key('Z', Ctrl), ksNotInText, [=] { return Editing() && S->Designer().CanUndo(); }, [S] { S->Designer().Undo(); }});
    FCommands.Add({"Edit/Redo", Key('Y', Ctrl), ksNotInText, [=] { return Editing() && S->Designer().CanRedo(); }, [S] { S->Designer().Redo(); }});
    FCommands.Add({"Edit/Cut", Key('X', Ctrl), ksNotInText, Selected, [S] { S->Designer().CutSelection(); }, nullptr, true});
    FCommands.Add({"Edit/Copy", Key('C', Ctrl), ksNotInText, Selected, [S] { S->Designer().CopySelection(); }});
    FCommands.Add({"Edit/Paste", Key('V', Ctrl), ksNotInText, [=] { return Editing() && !S->Designer().Clipboard.empty(); },
                   [S] { S->Designer().Paste(S->Designer().Clipboard); }});
    // Delete is the form's own key: the designer deletes when the form has the keys.
    FCommands.Add({"Edit/Delete", {VK_DELETE, {}}, ksForm, Selected, [S] { S->Designer().DeleteSelection(); }});
    FCommands.Add({"Edit/Rename", {VK_F1 + 1, {}}, ksNotInText, [=] { return Editing() && S->Designer().Selection().size() == 1; },
                   [this] { FTree.BeginRename(); }, nullptr, true});
    FCommands.Add({"Edit/Find...", Key('F', Ctrl), ksAnywhere, Editing, [this] { FFindShown = FFocusFind = true; }});
    FCommands.Add({"Edit/Find next", {VK_F1 + 2, {}}, ksAnywhere, Editing, [this] { FindNext(); }});
    static const char* const AlignItems[] = {"Align lefts",  "Align rights",          "Align tops",
                                             "Align bottoms", "Align horizontal centres", "Align vertical centres",
                                             "Space evenly across", "Space evenly down", "Same width", "Same height"};
    for (int K = akLeft; K <= akHeight; ++K)
        FCommands.Add({std::string("Edit/") + AlignItems[K], {}, ksAnywhere,
                       [=] { return Editing() && S->Designer().Selection().size() >= (K == akAcross || K == akDown ? 3u : 2u); },
                       [this, K] { Guarded(FSession, [&] { AlignSelection(FSession.Designer(), static_cast<TAlignKind>(K)); }); },
                       nullptr, K == akLeft});
    FCommands.Add({"Edit/Arrange", {}, ksAnywhere, [=] { return Editing() && CanArrange(S->Designer()); },
                   [this] { Guarded(FSession, [&] { Arrange(FSession.Designer()); }); }, nullptr, true});
    FCommands.Add({"View/Zoom in", Key('=', Ctrl), ksAnywhere, nullptr, [this] { ZoomTo(ZoomStep(FHost.Zoom(), +1), nullptr); }});
    FCommands.Add({"View/Zoom out", Key('-', Ctrl), ksAnywhere, nullptr, [this] { ZoomTo(ZoomStep(FHost.Zoom(), -1), nullptr); }});
    FCommands.Add({"View/Actual size", Key('0', Ctrl), ksAnywhere, nullptr, [this] { ZoomTo(100, nullptr); }});
    FCommands.Add({"View/Fit", {}, ksAnywhere, nullptr, [this] { FFitWanted = true; }});
    FCommands.Add({"View/Overview", {}, ksAnywhere, nullptr, [this] { FOverviewShown = !FOverviewShown; },
                   [this] { return FOverviewShown; }, true});
    // A diagram with errors is run only when the user says so.
    FCommands.Add({"Run/Run mode", {VK_F1 + 8, {}}, ksAnywhere, Editing,
                   [this] {
                       if (FSession.ProblemCount(statmach::psError) > 0)
                           FDialogs.Ask(dlgAskRun);
                       else
                           Guarded(FSession, [&] { FSession.Run(); });
                   },
                   nullptr, false, true});
    FCommands.Add({"Run/Back to design", {VK_F1 + 8, {}}, ksAnywhere, [S] { return S->Simulation() != nullptr; },
                   [S] { S->Design(); }, nullptr, false, true});
    FCommands.Add({"View/Show problems", {}, ksAnywhere, nullptr,
                   [this] {
                       FSession.SetProblemsShown(!FSession.ProblemsShown());
                       FSession.Form()->Invalidate();
                   },
                   [S] { return S->ProblemsShown(); }, true});
    FCommands.Add({"Run/Open coverage...", {}, ksAnywhere, nullptr, [this] { FDialogs.Ask(dlgOpenCoverage); }, nullptr, true});
    FCommands.Add({"Run/Save coverage...", {}, ksAnywhere, [S] { return S->Simulation() || S->ShownCoverage(); },
                   [this] { FDialogs.Ask(dlgSaveCoverage); }});
    FCommands.Add({"Run/Show coverage", {}, ksAnywhere, nullptr,
                   [this] {
                       FSession.SetCoverageShown(!FSession.CoverageShown());
                       FHost.Invalidate();
                   },
                   [S] { return S->CoverageShown(); }});
    FCommands.Add({"Window/Reset layout", {}, ksAnywhere, nullptr, [this] { FResetLayout = true; }});
    FCommands.Add({"Window/Screenshot", {VK_F1 + 11, {}}, ksAnywhere, nullptr, [this] { FShotWanted = true; }});
    FCommands.Add({"Help/Keys", {VK_F1, {}}, ksAnywhere, nullptr, [this] { FKeysShown = !FKeysShown; },
                   [this] { return FKeysShown; }});
}

// A first layout: palette and tree on the left, the form in the middle, the inspector on the right.





void TWindow::ZoomTo(int32_t Percent, const ImVec2* At) {
    Percent = std::clamp(Percent, MinZoom, MaxZoom);
    if (Percent == FHost.Zoom()) return;
    // The form point under At (or the area's middle) stays where it is: the
    // view's origin moves, and the area scrolls to put it there.
    const ImVec2 Pointer = At ? *At : ImVec2(FFormClip.Min.x + FAreaSize.x / 2, FFormClip.Min.y + FAreaSize.y / 2);
    TView View = FHost.View();
    View.ZoomAbout(Percent, {static_cast<int32_t>(Pointer.x), static_cast<int32_t>(Pointer.y)});
    FHost.SetZoom(View.Zoom);
    // Where the picture's corner is with no scroll, less where it is to be.
    FZoomScrollTo = ImVec2(FFormOrigin.x + FScroll.x - static_cast<float>(View.Origin.X),
                           FFormOrigin.y + FScroll.y - static_cast<float>(View.Origin.Y));
    FZoomScroll = true;
    FSession.Note("zoom\t" + std::to_string(View.Zoom));
}

void TWindow::CentreOn(TPoint P) {
    FZoomScrollTo = ImVec2(static_cast<float>(FHost.View().Scaled(P.X)) - FAreaSize.x / 2,
                           static_cast<float>(FHost.View().Scaled(P.Y)) - FAreaSize.y / 2);
    FZoomScroll = true;
}

void TWindow::Overview() {
    if (!FOverviewShown || !FFormTexture || FSession.Simulation()) return;
    FirstPlace(0, 596, 240, 180);
    if (ImGui::Begin("Overview", &FOverviewShown, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
        const ImVec2 Room = ImGui::GetContentRegionAvail();
        const float Fit = std::min(Room.x / static_cast<float>(std::max(FTextureW, 1)),
                                   Room.y / static_cast<float>(std::max(FTextureH, 1)));
        if (Fit > 0) {
            const ImVec2 Corner = ImGui::GetCursorScreenPos();
            const ImVec2 Size(static_cast<float>(FTextureW) * Fit, static_cast<float>(FTextureH) * Fit);
            ImGui::Image(FFormTexture, Size);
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

void TWindow::FindNext() {
    std::vector<TComponent*> Found = FindComponents(FSession.Form(), FFindText);
    if (Found.empty()) {
        if (!FFindText.empty()) FSession.Error("no component's name or caption holds '" + FFindText + "'");
        return;
    }
    TFormDesigner& D = FSession.Designer();
    size_t Next = 0;
    if (D.Selection().size() == 1)
        for (size_t I = 0; I < Found.size(); ++I)
            if (Found[I] == D.Selection()[0]) Next = (I + 1) % Found.size();
    D.Select(Found[Next]);
    FScrollWanted = true;
}

void TWindow::AttachWindow() {
    if (!FAttachShown) return;
    ImGui::SetNextWindowSize(ImVec2(420, 260), ImGuiCond_FirstUseEver);
    ImGui::Begin("Attach to program", &FAttachShown);
    const std::vector<TLiveProgram> Programs = FindLivePrograms();
    if (Programs.empty()) ImGui::TextWrapped("No program is open to attach. Start one with --live or STATMACH_LIVE=1.");
    for (const TLiveProgram& P : Programs) {
        ImGui::PushID(P.Pid);
        if (ImGui::Button("Attach")) {
            Guarded(FSession, [&] { FSession.AttachLive(P.Socket); });
            FAttachShown = false;
        }
        ImGui::SameLine();
        ImGui::Text("%s  (pid %d)", P.Name.c_str(), P.Pid);
        ImGui::PopID();
    }
    ImGui::End();
}

void TWindow::FindWindow() {
    if (!FFindShown) return;
    ImGui::SetNextWindowPos(ImVec2(910, 40), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(340, 0), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Find", &FFindShown, ImGuiWindowFlags_NoCollapse)) {
        char Buf[256];
        std::snprintf(Buf, sizeof Buf, "%s", FFindText.c_str());
        if (FFocusFind) ImGui::SetKeyboardFocusHere();
        FFocusFind = false;
        ImGui::SetNextItemWidth(-1);
        const bool Enter = ImGui::InputTextWithHint("##find", "name or caption (Enter, F3: next)", Buf, sizeof Buf,
                                                    ImGuiInputTextFlags_EnterReturnsTrue);
        FFindText = Buf;
        if (Enter) {
            FindNext();
            FFocusFind = true;  // Enter again finds the next
        }
        const size_t Count = FindComponents(FSession.Form(), FFindText).size();
        if (!FFindText.empty()) ImGui::TextDisabled("%zu found", Count);
    }
    ImGui::End();
}

void TWindow::FormArea() {
    TCustomForm* Form = FSession.Form();
    FirstPlace(240, 20, 660, 576);
    const ImGuiIO& IO = ImGui::GetIO();
    // Ctrl+wheel zooms about the pointer; the plain wheel scrolls.
    if (FFormHovered && IO.KeyCtrl && IO.MouseWheel != 0) {
        const ImVec2 Pointer = IO.MousePos;
        ZoomTo(ZoomStep(FHost.Zoom(), IO.MouseWheel > 0 ? 1 : -1), &Pointer);
    }
    if (FFitWanted) {
        FFitWanted = false;
        ZoomTo(FitZoom(static_cast<int32_t>(FFitArea.x), static_cast<int32_t>(FFitArea.y), std::max(FTextureW, 1),
                       std::max(FTextureH, 1)),
               nullptr);
        FZoomScrollTo = ImVec2(0, 0);
        FZoomScroll = true;
    }
    ImGui::SetNextWindowContentSize(ImVec2(static_cast<float>(Form->ClientWidth()) * Scale(),
                                           static_cast<float>(Form->ClientHeight()) * Scale()));
    ImGui::Begin("Form", nullptr, ImGuiWindowFlags_HorizontalScrollbar | (IO.KeyCtrl ? ImGuiWindowFlags_NoScrollWithMouse : 0));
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
    ImVec2 Origin = ImGui::GetCursorScreenPos();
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
            ImGui::SetScrollX(std::max(0.0f, static_cast<float>(FHost.View().Scaled(At.X)) - FAreaSize.x / 2));
            ImGui::SetScrollY(std::max(0.0f, static_cast<float>(FHost.View().Scaled(At.Y)) - FAreaSize.y / 2));
        }
    }
    const ImVec2 Size(static_cast<float>(FTextureW) * Scale(), static_cast<float>(FTextureH) * Scale());
    if (FFormTexture && Size.x >= 1 && Size.y >= 1) {
        ImGui::Image(FFormTexture, Size);
        // The picture takes the left button itself: a drag on it is the
        // form's (a move, a band, a wire), never a move of the Form panel.
        ImGui::SetCursorScreenPos(Origin);
        ImGui::InvisibleButton("##form", Size);
    }
    FFormHovered = ImGui::IsItemHovered();
    FFormVisible = ImGui::IsItemVisible();
    if (ImGui::IsWindowFocused()) FFormFocused = true;
    FFormClip = ImGui::GetCurrentWindow()->InnerClipRect;  // inside the title bar and scroll bars
    ImGui::End();
}


// Run mode's controls and its trace, where the palette and inspector are in design mode.


// Whether the form takes this input: a press over its picture while no
// dialog is up, the pointer moving over it or with a button that went down
// there, that button's release, and keys while the form area has the focus
// and no text field wants them.
bool TWindow::Shows(TPoint P) const {
    if (P.X < 0 || P.Y < 0 || P.X >= FTextureW || P.Y >= FTextureH || !FFormVisible) return false;
    const ImVec2 At(FFormOrigin.x + static_cast<float>(P.X) * Scale(), FFormOrigin.y + static_cast<float>(P.Y) * Scale());
    if (!FFormClip.Contains(At)) return false;
    for (const ImRect& R : FAbove)
        if (R.Contains(At)) return false;
    return true;
}

// The windows ImGui drew after the form area's (menus, popups, a panel
// dragged over it) are on top of it: a click there is theirs.
void TWindow::NoteWhatCoversTheForm() {
    FAbove.clear();
    const ImGuiContext& G = *ImGui::GetCurrentContext();
    bool Past = false;
    for (const ImGuiWindow* W : G.Windows) {
        if (!Past) {
            Past = std::strcmp(W->Name, "Form") == 0;
            continue;
        }
        // A tooltip follows the pointer and takes no clicks.
        if (W->Active && !W->Hidden && !(W->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Tooltip))) FAbove.push_back(W->Rect());
    }
}

void TWindow::LayOut() {
    const ImVec2 Size = ImGui::GetMainViewport()->Size;
    const bool Resized = FLaidOut.x > 0 && (Size.x != FLaidOut.x || Size.y != FLaidOut.y);
    const bool Again = Resized || FResetLayout;
    SetLayoutFrame(Size.x, Size.y, Again);
    if (Again) {
        FSession.Note("layout\t" + std::to_string(static_cast<int>(Size.x)) + "\t" + std::to_string(static_cast<int>(Size.y)));
        FCheckLayout = true;
    }
    FLaidOut = Size;
    FResetLayout = false;
}

void TWindow::NoteOutside() {
    if (!FCheckLayout) return;
    FCheckLayout = false;
    const ImGuiViewport* VP = ImGui::GetMainViewport();
    const ImRect Frame(VP->Pos, ImVec2(VP->Pos.x + VP->Size.x, VP->Pos.y + VP->Size.y));
    for (const ImGuiWindow* W : ImGui::GetCurrentContext()->Windows) {
        // The status line is put at the window's foot by itself, a frame after a resize.
        if (!W->Active || W->Hidden || std::strcmp(W->Name, "Status") == 0 ||
            (W->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_Popup)))
            continue;
        const ImRect R = W->Rect();
        if (R.Min.x < Frame.Min.x - 0.5f || R.Min.y < Frame.Min.y - 0.5f || R.Max.x > Frame.Max.x + 0.5f || R.Max.y > Frame.Max.y + 0.5f)
            FSession.Note(std::string("outside\t") + W->Name);
    }
}

bool TWindow::TakesInput(const TInputMessage& In) {
    const bool OverForm = Shows(In.Pos);
    const TShiftState Buttons{ssLeft, ssRight, ssMiddle};
    auto Button = [](uint32_t Msg) {
        return Msg == WM_LBUTTONDOWN || Msg == WM_LBUTTONUP ? ssLeft : Msg == WM_RBUTTONDOWN || Msg == WM_RBUTTONUP ? ssRight : ssMiddle;
    };
    switch (In.Msg) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
        if (!OverForm || FDialogs.Up() || (FSpaceDown && In.Msg == WM_LBUTTONDOWN)) return false;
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
        return (FFormFocused || EndsWiring) && !ImGui::GetIO().WantTextInput && !FDialogs.Up() && !FTree.RenameUnderway();
    }
    default: return false;
    }
}

int TWindow::Run() {
    while (!FQuit) {
        SDL_Event E;
        bool Any = false;
        while (SDL_PollEvent(&E)) {
            Any = true;
            ImGui_ImplSDL2_ProcessEvent(&E);
            if (E.type == SDL_MOUSEMOTION && E.motion.windowID == SDL_GetWindowID(FWindow))
                FPointer = ImVec2(static_cast<float>(E.motion.x), static_cast<float>(E.motion.y));
            if ((E.type == SDL_MOUSEBUTTONDOWN || E.type == SDL_MOUSEBUTTONUP) && E.button.button >= 1 && E.button.button <= 3) {
                const unsigned Bit = 1u << (E.button.button - 1);
                FHeld = E.type == SDL_MOUSEBUTTONDOWN && E.button.windowID == SDL_GetWindowID(FWindow) ? FHeld | Bit : FHeld & ~Bit;
            }
            if (E.type == SDL_QUIT) AskQuit();
            TInputMessage In;
            if (!FHost.Translate(E, In)) continue;
            // Space held over the form makes the left button pan (the key still reaches the form).
            if ((In.Msg == WM_KEYDOWN || In.Msg == WM_KEYUP) && In.Key == VK_SPACE)
                FSpaceDown = In.Msg == WM_KEYDOWN &&
                             (FSpaceDown || (FFormHovered && !ImGui::GetIO().WantTextInput && !FDialogs.Up()));
            // The commands' keys first: while a dialog is up it has them all.
            if (!FDialogs.Up() && FCommands.KeyDown(In, ImGui::GetIO().WantTextInput)) continue;
            const bool OverForm = Shows(In.Pos);
            if (TSimulation* Sim = FSession.Simulation()) {
                // In Run mode a click on a state sets or clears its breakpoint; nothing is edited.
                if (In.Msg == WM_LBUTTONDOWN && OverForm && !FDialogs.Up()) {
                    TControl* Hit = Sim->Form()->ControlAtFormPos(In.Pos, true);
                    if (auto* State = dynamic_cast<statmach::TStateControl*>(Hit)) {
                        Sim->ToggleBreakpoint(State->Name());
                        if (TLiveClient* Live = FSession.Live(); Live && !Live->Gone())
                            Guarded(FSession, [&] {
                                Live->Command(Sim->HasBreakpoint(State->Name()) ? "break" : "clear", State->Name());
                            });
                        FHost.Invalidate();
                        FSession.Note(std::string(Sim->HasBreakpoint(State->Name()) ? "break\t" : "unbreak\t") + State->Name());
                    }
                }
                continue;
            }
            if (In.Msg == WM_LBUTTONUP && !FPalette.Dragged().empty() && OverForm && !FDialogs.Up()) {
                // A class dragged from the palette drops where it is let go, as a click there would.
                FHost.Deliver({WM_LBUTTONDOWN, 0, In.Pos, In.Shift + TShiftState{ssLeft}});
                FHost.Deliver(In);
            } else if (TakesInput(In)) {
                FHost.Deliver(In);
            }
            Application->ProcessMessages();
            FSession.Poll();
        }
        // A component's message box (an obsolete property set, say) shows in the window.
        for (std::string& Text : FHost.TakeMessages()) {
            FSession.Note("message\t" + Text);
            FDialogs.Message(std::move(Text));
        }
        UpdateFormTexture();
        // Over the form the form's cursor shows; elsewhere the chrome's.
        ImGuiIO& IO = ImGui::GetIO();
        if (FFormHovered)
            IO.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
        else
            IO.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
        SDL_SetWindowTitle(FWindow, FSession.Title().c_str());
        if (FSession.FileName() != FSeenFile) {
            // Opened or saved under a new name: first among the recent files, kept at once.
            FSeenFile = FSession.FileName();
            // A live view or a replay goes by a name that is no form file.
            if (IsFormFile(FSeenFile)) {
                FSettings.AddRecent(FSeenFile);
                FSettings.Save(std::cerr);
            }
        }
        ImGui_ImplSDL2_NewFrame();
        // While a button is held the SDL backend asks the system for the pointer
        // and buttons (captured, global), which on some X servers stay as they
        // were at the press: the window's own events say where the pointer is
        // and what is held, so drags out of the palette and of the view follow.
        if (FHeld != 0 && FPointer.x >= 0) {
            ImGuiIO& Io = ImGui::GetIO();
            Io.MousePos = FPointer;
            for (int B = 0; B < 3; ++B) Io.MouseDown[B] = Io.MouseDown[B] || (FHeld & (1u << B));
        }
        ImGui::NewFrame();
        LayOut();
        FFormFocused = false;
        FCommands.MenuBar();
        if (FSession.Simulation()) {
            FRunPanel.Draw();
        } else {
            FPalette.Draw();
            FTree.Draw();
            FInspector.Draw();
            FProblems.Draw();
        }
        FormArea();
        FStatusLine.Draw();
        FCommands.KeysWindow(FKeysShown);
        FindWindow();
        Overview();
        AttachWindow();
        FDialogs.Draw();
        ImGui::Render();
        NoteWhatCoversTheForm();
        NoteOutside();
        if (FPanning || (FSpaceDown && FFormHovered))
            FHost.ApplyCursor(crHandPoint);
        else if (FFormHovered)
            FHost.ApplyCursor();
        SDL_SetRenderDrawColor(FRenderer, 0x3A, 0x3F, 0x46, 0xFF);
        SDL_RenderClear(FRenderer);
        RenderDrawData(FRenderer, ImGui::GetDrawData());
        if (FShotWanted) {
            FShotWanted = false;
            Guarded(FSession, [&] {
                CheckSaveTarget(FShotPath, fkPicture);
                SaveWindowPicture(FRenderer, FShotPath);
                FSession.Note("screenshot\t" + FShotPath);
            });
        }
        SDL_RenderPresent(FRenderer);
        // A run in progress paints on its own time; otherwise wait for input.
        const bool Moving = FSession.Live() || (FSession.Simulation() && FSession.Simulation()->Status() == rsRunning);
        if (!Any) SDL_WaitEventTimeout(nullptr, Moving ? 5 : 50);
    }
    if (FFormTexture) SDL_DestroyTexture(FFormTexture);
    return 0;
}

} // namespace

int RunWindow(TSession& Session, TFormHost& Host, std::string& Why, const std::string& ScreenshotPath) {
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        Why = SDL_GetError();
        return 1;
    }
    const char* Driver = SDL_GetCurrentVideoDriver();
    if (!Driver || std::strcmp(Driver, "offscreen") == 0 || std::strcmp(Driver, "dummy") == 0) {
        Why = std::string("no display (video driver ") + (Driver ? Driver : "none") + ")";
        SDL_Quit();
        return 1;
    }
    TSettings Settings;
    Settings.Load(std::cerr);
    SDL_Window* Window = SDL_CreateWindow(Session.Title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          Settings.WindowWidth, Settings.WindowHeight, SDL_WINDOW_RESIZABLE);
    // ImGui draws triangles and the form is one picture: the software renderer does both
    // without loading an OpenGL stack on a display that has no GPU.
    SDL_Renderer* Renderer = Window ? SDL_CreateRenderer(Window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!Renderer) {
        Why = SDL_GetError();
        if (Window) SDL_DestroyWindow(Window);
        SDL_Quit();
        return 1;
    }
    SDL_SetWindowMinimumSize(Window, static_cast<int>(MinWindowWidth), static_cast<int>(MinWindowHeight));
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // The layout is kept with the other settings, not in a file where the program was started.
    ImGui::GetIO().IniFilename = nullptr;
    if (!Settings.Layout.empty()) ImGui::LoadIniSettingsFromMemory(Settings.Layout.data(), Settings.Layout.size());
    ImGui::StyleColorsLight();
    ImGui::GetStyle().WindowRounding = 0;
    // The platform's own face for the chrome as well, when the system has it.
    const char* Face = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
    if (FILE* F = std::fopen(Face, "rb")) {
        std::fclose(F);
        ImGui::GetIO().Fonts->AddFontFromFileTTF(Face, 15.0f);
    }
    ImGui_ImplSDL2_InitForSDLRenderer(Window);
    SDL_Texture* Font = FontTexture(Renderer);
    int Status = TWindow(Session, Host, Window, Renderer, ScreenshotPath, Settings).Run();
    size_t IniSize = 0;
    const char* Ini = ImGui::SaveIniSettingsToMemory(&IniSize);
    Settings.Layout.assign(Ini, IniSize);
    SDL_GetWindowSize(Window, &Settings.WindowWidth, &Settings.WindowHeight);
    Settings.Save(std::cerr);
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_DestroyTexture(Font);
    SDL_DestroyRenderer(Renderer);
    SDL_DestroyWindow(Window);
    SDL_Quit();
    return Status;
}

} // namespace designer
