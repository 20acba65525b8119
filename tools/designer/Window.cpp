#include "Window.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <utility>
#include <vector>

#include "Arrange.h"
#include "Commands.h"
#include "FileKinds.h"
#include "FormArea.h"
#include "FormHost.h"
#include "Panels.h"
#include "SdlDraw.h"
#include "Settings.h"
#include "RunSource.h"
#include "platform/Application.h"
#include "platform/DesignerEdits.h"
#include "statmach/Statmach.h"

namespace designer {

using namespace platform;

namespace {

// The window: the menu bar and keys from the command table, the panels laid
// out around the form area, and the loop that feeds the form host.
class TWindow {
public:
    TWindow(TSession& S, TFormAreaWindowSystem& Host, SDL_Window* W, SDL_Renderer* R, std::string Shot, TSettings& Settings)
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

    TSession& FSession;
    TFormAreaWindowSystem& FHost;
    TCommands FCommands;
    SDL_Window* FWindow;
    SDL_Renderer* FRenderer;
    bool FQuit = false;
    bool FKeysShown = false;
    // The panels follow the window's size: placed again when it changes, or when asked.
    void LayOut();
    // Notes each panel that does not lie inside the window (the frame after a layout).
    void NoteOutside();
    ImVec2 FLaidOut{0, 0};
    bool FResetLayout = false, FCheckLayout = false;
    TFormAreaPanel FFormArea{FSession, FHost, FRenderer};
    TPalettePanel FPalette{FSession, FRenderer};
    TComponentTreePanel FTree{FSession};
    TInspectorPanel FInspector{FSession};
    TRunPanel FRunPanel{FSession};
    // What a problem row, a find or a change shows is selected, on the page
    // of the level that holds it.
    void ShowComponent(TComponent* C) {
        FSession.Designer().Select(C);
        FSession.ShowLevelOf(C);
        FFormArea.ShowSelection();
    }
    TProblemsPanel FProblems{FSession, [this](TComponent* C) { ShowComponent(C); }};
    TFindPanel FFind{FSession, [this] {
                         const auto& Selection = FSession.Designer().Selection();
                         if (Selection.size() == 1) FSession.ShowLevelOf(Selection[0]);
                         FFormArea.ShowSelection();
                     }};
    TComparePanel FCompare{FSession, [this](TComponent* C) { ShowComponent(C); }};
    TAttachPanel FAttach{FSession};
    TStatusLine FStatusLine{FSession, [this] { return FHost.Zoom(); }};
    TDialogs FDialogs{FSession, FHost, [this] { FQuit = true; }};
    std::string FShotPath;
    bool FShotWanted = false;
    TSettings& FSettings;
    std::string FSeenFile;  // the session's file when the recent files last heard of it
    ImVec2 FPointer{-1, -1};          // where the window's last motion event put the pointer
    unsigned FHeld = 0;               // the buttons held, by the window's own events (bit 0: left)
    bool FMovedSincePress = false;    // the pointer moved (or left) after the last press
    std::vector<SDL_Event> FLater;    // events held for the next frame (a key let go in the frame it went down)
};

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
    auto Editing = [S] { return S->RunSource() == nullptr; };
    auto Selected = [S] { return !S->RunSource() && !S->Designer().Selection().empty(); };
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
                   [this] { return !FSession.FileName().empty() && !FSession.RunSource(); },
                   [this] { Guarded(FSession, [&] { FSession.GenerateHeader(); }); }});
    FCommands.Add({"File/Compare with...", {}, ksAnywhere, [S] { return !S->RunSource(); },
                   [this] { FDialogs.Ask(dlgCompare); }});
    FCommands.Add({"File/Attach to program...", {}, ksAnywhere, [S] { return !S->RunSource() && !S->Dirty(); },
                   [this] { FAttach.Open(); }});
    FCommands.Add({"File/Replay trace...", {}, ksAnywhere, [S] { return !S->RunSource() && !S->Dirty(); },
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
    FCommands.Add({"Edit/Find...", Key('F', Ctrl), ksAnywhere, Editing, [this] { FFind.Open(); }});
    FCommands.Add({"Edit/Find next", {VK_F1 + 2, {}}, ksAnywhere, Editing, [this] { FFind.FindNext(); }});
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
    FCommands.Add({"View/Zoom in", Key('=', Ctrl), ksAnywhere, nullptr, [this] { FFormArea.ZoomTo(ZoomStep(FFormArea.Zoom(), +1)); }});
    FCommands.Add({"View/Zoom out", Key('-', Ctrl), ksAnywhere, nullptr, [this] { FFormArea.ZoomTo(ZoomStep(FFormArea.Zoom(), -1)); }});
    FCommands.Add({"View/Actual size", Key('0', Ctrl), ksAnywhere, nullptr, [this] { FFormArea.ZoomTo(100); }});
    FCommands.Add({"View/Fit", {}, ksAnywhere, nullptr, [this] { FFormArea.Fit(); }});
    FCommands.Add({"View/Overview", {}, ksAnywhere, nullptr, [this] { FFormArea.OverviewShown() = !FFormArea.OverviewShown(); },
                   [this] { return FFormArea.OverviewShown(); }, true});
    // Levels: Enter on a selected sub-state shows its sub-diagram, Alt+Up goes back up.
    auto SubState = [S] {
        const auto& Selection = S->Designer().Selection();
        auto* State = Selection.size() == 1 ? dynamic_cast<statmach::TStateControl*>(Selection[0]) : nullptr;
        return State && State->SubMachine() ? State : nullptr;
    };
    FCommands.Add({"View/Open sub-diagram", {VK_RETURN, {}}, ksNotInText,
                   [=, this] { return Editing() && !FTree.RenameUnderway() && SubState() != nullptr; },
                   [=, this] { Guarded(FSession, [&] { FSession.OpenLevel(SubState()->Name()); }); }, nullptr, true});
    FCommands.Add({"View/Up a level", {VK_UP, {ssAlt}}, ksNotInText, [S] { return !S->Levels().empty(); },
                   [S] { S->LevelUp(S->Levels().size() - 1); }});
    // A diagram with errors is run only when the user says so.
    FCommands.Add({"Run/Run mode", {VK_F1 + 8, {}}, ksAnywhere, Editing,
                   [this] {
                       if (FSession.ProblemCount(statmach::psError) > 0)
                           FDialogs.Ask(dlgAskRun);
                       else
                           Guarded(FSession, [&] { FSession.Run(); });
                   },
                   nullptr, false, true});
    FCommands.Add({"Run/Back to design", {VK_F1 + 8, {}}, ksAnywhere, [S] { return S->RunSource() != nullptr; },
                   [S] { S->Design(); }, nullptr, false, true});
    // The runs that take what the coverage has not taken, played in Run mode (the run panel plays them on).
    FCommands.Add({"Run/Cover the rest", {}, ksAnywhere, [S] { return S->CanCoverTheRest(); },
                   [this] { Guarded(FSession, [&] { FSession.CoverTheRest(); }); }});
    FCommands.Add({"View/Show problems", {}, ksAnywhere, nullptr,
                   [this] {
                       FSession.SetProblemsShown(!FSession.ProblemsShown());
                       FSession.Form()->Invalidate();
                   },
                   [S] { return S->ProblemsShown(); }, true});
    FCommands.Add({"Run/Open coverage...", {}, ksAnywhere, nullptr, [this] { FDialogs.Ask(dlgOpenCoverage); }, nullptr, true});
    FCommands.Add({"Run/Save coverage...", {}, ksAnywhere, [S] { return S->RunSource() || S->ShownCoverage(); },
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

int TWindow::Run() {
    while (!FQuit) {
        SDL_Event E;
        bool Any = false;
        // Dear ImGui reads a key as up or down once a frame: a key pressed and
        // let go between two frames (a quick Return after typing) would never
        // have been down. Its release, and what came after it, wait for the
        // next frame.
        std::vector<SDL_Event> Held = std::exchange(FLater, {});
        std::vector<SDL_Scancode> Pressed;
        bool DoubleClick = false;  // the system counted a left press of this frame as a double click
        size_t Next = 0;
        auto Take = [&](SDL_Event& Out) {
            if (Next < Held.size()) {
                Out = Held[Next++];
                return true;
            }
            return SDL_PollEvent(&Out) == 1;
        };
        while (Take(E)) {
            Any = true;
            if (E.type == SDL_KEYDOWN) Pressed.push_back(E.key.keysym.scancode);
            if (E.type == SDL_KEYUP && std::find(Pressed.begin(), Pressed.end(), E.key.keysym.scancode) != Pressed.end()) {
                FLater.push_back(E);
                while (Next < Held.size()) FLater.push_back(Held[Next++]);
                while (SDL_PollEvent(&E)) FLater.push_back(E);
                break;
            }
            ImGui_ImplSDL2_ProcessEvent(&E);
            if (E.type == SDL_MOUSEBUTTONDOWN && E.button.button == SDL_BUTTON_LEFT && E.button.clicks >= 2) DoubleClick = true;
            if (E.type == SDL_MOUSEMOTION && E.motion.windowID == SDL_GetWindowID(FWindow)) {
                FPointer = ImVec2(static_cast<float>(E.motion.x), static_cast<float>(E.motion.y));
                FMovedSincePress = true;
            }
            if (E.type == SDL_MOUSEBUTTONDOWN && E.button.windowID == SDL_GetWindowID(FWindow)) {
                FPointer = ImVec2(static_cast<float>(E.button.x), static_cast<float>(E.button.y));
                FMovedSincePress = false;
            }
            if (E.type == SDL_WINDOWEVENT && E.window.event == SDL_WINDOWEVENT_LEAVE && FHeld == 0) {
                FPointer = ImVec2(-1, -1);  // out of the window: nothing of it is under the pointer
                FMovedSincePress = true;
            }
            if ((E.type == SDL_MOUSEBUTTONDOWN || E.type == SDL_MOUSEBUTTONUP) && E.button.button >= 1 && E.button.button <= 3) {
                const unsigned Bit = 1u << (E.button.button - 1);
                FHeld = E.type == SDL_MOUSEBUTTONDOWN && E.button.windowID == SDL_GetWindowID(FWindow) ? FHeld | Bit : FHeld & ~Bit;
            }
            if (E.type == SDL_QUIT) AskQuit();
            TInputMessage In;
            if (!FHost.Translate(E, In)) continue;
            FFormArea.NoteKey(In, FDialogs.Up());
            // The commands' keys first: while a dialog is up it has them all.
            if (!FDialogs.Up() && FCommands.KeyDown(In, ImGui::GetIO().WantTextInput)) continue;
            // While a component is renamed in the tree its keys are the rename's.
            const bool Key = In.Msg == WM_KEYDOWN || In.Msg == WM_KEYUP || In.Msg == WM_CHAR;
            if (Key && FTree.RenameUnderway()) continue;
            const bool Double = E.type == SDL_MOUSEBUTTONDOWN && E.button.button == SDL_BUTTON_LEFT && E.button.clicks >= 2;
            if (!FFormArea.Route(In, FDialogs.Up(), FPalette.Dragged())) {
                if (Double) FFormArea.DoubleClicked(In, FDialogs.Up());
                continue;
            }
            Application->ProcessMessages();
            if (Double) FFormArea.DoubleClicked(In, FDialogs.Up());
            FSession.Poll();
        }
        // A component's message box (an obsolete property set, say) shows in the window.
        for (std::string& Text : FHost.TakeMessages()) {
            FSession.Note("message\t" + Text);
            FDialogs.Message(std::move(Text));
        }
        FFormArea.UpdateTexture();
        // Over the form the form's cursor shows; elsewhere the chrome's.
        ImGuiIO& IO = ImGui::GetIO();
        if (FFormArea.Hovered())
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
        // The SDL backend asks the system for the pointer and buttons (global),
        // which on some X servers stay as they were at the last press: the
        // window's own events say where the pointer is and what is held, so
        // drags out of the palette and of the view follow, and a row under a
        // menu entry that was clicked is not left looking hovered once the
        // pointer has moved on.
        // At a press the system's pointer is right (a press moved and
        // clicked at once lands where it is): the events take over once the
        // pointer has moved on from it, or while a button is held.
        {
            ImGuiIO& Io = ImGui::GetIO();
            if (FHeld != 0 && FPointer.x >= 0)
                Io.MousePos = FPointer;
            else if (FHeld == 0 && FMovedSincePress)
                Io.MousePos = FPointer.x >= 0 ? FPointer : ImVec2(-FLT_MAX, -FLT_MAX);
            for (int B = 0; B < 3; ++B) Io.MouseDown[B] = Io.MouseDown[B] || (FHeld & (1u << B));
        }
        ImGui::NewFrame();
        // Dear ImGui counts a double click by its own frames' clock: on a busy
        // machine both presses can fall in one frame, or frames apart by more
        // than its double-click time. The system's count is the person's.
        if (DoubleClick && ImGui::GetIO().MouseClicked[0]) ImGui::GetIO().MouseDoubleClicked[0] = true;
        LayOut();
        FCommands.MenuBar();
        if (FSession.RunSource()) {
            FRunPanel.Draw();
        } else {
            FPalette.Draw();
            FTree.Draw();
            FInspector.Draw();
            FProblems.Draw();
            FCompare.Draw();
        }
        FFormArea.Draw();
        FStatusLine.Draw();
        FCommands.KeysWindow(FKeysShown);
        FFind.Draw();
        FFormArea.DrawOverview();
        FAttach.Draw();
        FDialogs.Draw();
        ImGui::Render();
        FFormArea.AfterRender();
        NoteOutside();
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
        const bool Moving = FSession.RunSource() && FSession.RunSource()->Moving();
        if (!Any && FLater.empty()) SDL_WaitEventTimeout(nullptr, Moving ? 5 : 50);
    }
    return 0;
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

} // namespace

int RunWindow(TSession& Session, TFormAreaWindowSystem& Host, std::string& Why, const std::string& ScreenshotPath) {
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
