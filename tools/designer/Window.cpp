#include "Window.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "Simulation.h"
#include "platform/Application.h"
#include "platform/Controls/Panel.h"
#include "platform/Encoding.h"
#include "platform/Graphics/Png.h"
#include "platform/Reflection.h"
#include "platform/Stream/Filer.h"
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

THeadlessWindowSystem& Headless() { return dynamic_cast<THeadlessWindowSystem&>(Application->WindowSystem()); }

SDL_SystemCursor SdlCursor(TCursor C) {
    switch (C) {
    case crSizeNESW: return SDL_SYSTEM_CURSOR_SIZENESW;
    case crSizeNWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case crHSplit: case crSizeWE: return SDL_SYSTEM_CURSOR_SIZEWE;
    case crVSplit: case crSizeNS: return SDL_SYSTEM_CURSOR_SIZENS;
    default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

// ---- the inspector: values as the text form writes them

std::string Quote(const std::string& S) {
    std::string Out = "'";
    for (char C : S) Out += C == '\'' ? std::string("''") : std::string(1, C);
    return Out + "'";
}

class TWindow {
public:
    TWindow(TSession& S, SDL_Window* W, SDL_Renderer* R, std::string Shot)
        : FSession(S), FWindow(W), FRenderer(R), FShotPath(std::move(Shot)) {
        // A component's message box (an obsolete property set, say) shows in the window.
        Application->OnShowMessage = [this](TObject*, const std::string& Text) {
            FMessage = Text;
            FSession.Note("message\t" + Text);
        };
    }
    ~TWindow() { Application->OnShowMessage = nullptr; }
    int Run();

private:
    void Frame();
    void MenuBar();
    void Palette();
    void Tree(TWinControl* Parent);
    void ComponentTree();
    void Inspector();
    void FormArea();
    void RunPanel();
    void StatusLine();
    void Dialogs();
    void Apply(const std::vector<TComponent*>& Targets, const std::string& Property, const std::string& Value);
    void Guarded(const std::function<void()>& Action);
    void UpdateFormTexture();
    SDL_Texture* Icon(const std::string& ClassName);
    bool HandleShortcut(const SDL_Event& E);

    TSession& FSession;
    SDL_Window* FWindow;
    SDL_Renderer* FRenderer;
    SDL_Texture* FFormTexture = nullptr;
    int32_t FTextureW = 0, FTextureH = 0;
    int32_t FUploadedPaint = -1;
    const TCustomForm* FUploadedForm = nullptr;
    std::string FUploadedKey;  // what the picture showed: form, paints, coverage, breakpoints
    ImVec2 FFormOrigin{0, 0};  // where the form's client area is on the window
    bool FFormHovered = false, FFormFocused = false, FPressedOnForm = false, FFormVisible = true;
    bool FQuit = false;
    std::string FPathInput;
    enum { dlgNone, dlgOpen, dlgSaveAs, dlgAskNew, dlgAskOpen, dlgAskQuit, dlgOpenCoverage, dlgSaveCoverage } FDialog = dlgNone;
    bool FFollowTrace = true;
    bool FDialogOpened = false;
    SDL_Cursor* FCursors[SDL_NUM_SYSTEM_CURSORS] = {};
    TCursor FShownCursor = crDefault;
    std::string FShotPath;
    bool FShotWanted = false;
    std::string FMessage;
    std::vector<std::pair<std::string, SDL_Texture*>> FIcons;
};

constexpr int32_t IconW = 40, IconH = 24;

// What a class looks like, drawn by a component of it on a small designed form.
TSurface DrawIcon(const std::string& ClassName) {
    const TClassInfo* Class = FindClass(ClassName);
    TSurface Out(IconW, IconH, clBtnFace);
    if (!Class || !Class->Factory()) return Out;
    auto* Form = new TForm(Application);
    Form->SetDesigning(true);
    Form->SetBounds(0, 0, IconW, IconH);
    try {
        TComponent* Made = Class->Factory()(Form);
        auto* Control = dynamic_cast<TControl*>(Made);
        auto* Machine = dynamic_cast<statmach::TStateMachine*>(Made);
        if (Control && !Machine && dynamic_cast<statmach::TStateControl*>(Control)) {
            auto* Host = new statmach::TStateMachine(Form);
            Host->SetParent(Form);
            Host->SetBorderStyle(bsNone);
            Host->SetBevelInner(bvNone);
            Host->SetBevelOuter(bvNone);
            Host->SetBounds(0, 0, IconW, IconH);
            Control->SetParent(Host);
            const bool Round = dynamic_cast<statmach::TStateLink*>(Control) != nullptr;
            Control->SetBounds(Round ? 8 : 2, 0, Round ? 24 : IconW - 4, IconH);
            Host->SetState(nullptr);  // drawn as a state, not as the current one
        } else if (Control) {
            Control->SetParent(Form);
            Control->SetBounds(2, 2, IconW - 4, IconH - 4);
        }
        Form->Show();
        Application->ProcessMessages();
        if (Form->Surface()) Out = *Form->Surface();
    } catch (const Exception&) {
    }
    TObject::Free(Form);
    return Out;
}

// The window's picture as it was just rendered.
void SaveWindowPicture(SDL_Renderer* Renderer, const std::string& Path) {
    int W = 0, H = 0;
    SDL_GetRendererOutputSize(Renderer, &W, &H);
    TSurface S(W, H);
    if (SDL_RenderReadPixels(Renderer, nullptr, SDL_PIXELFORMAT_XRGB8888, S.Pixels(), W * 4) != 0)
        throw Exception(std::string("cannot read the window's pixels: ") + SDL_GetError());
    SavePng(S, Path);
}

void TWindow::Guarded(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const Exception& E) {
        FSession.Error(E.Message());
    }
}

void TWindow::Apply(const std::vector<TComponent*>& Targets, const std::string& Property, const std::string& Value) {
    Guarded([&] { FSession.SetProperty(Targets, Property, Value); });
}

SDL_Texture* TWindow::Icon(const std::string& ClassName) {
    for (auto& [Name, T] : FIcons)
        if (Name == ClassName) return T;
    TSurface S = DrawIcon(ClassName);
    SDL_Texture* T = SDL_CreateTexture(FRenderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STATIC, S.Width(), S.Height());
    if (T) SDL_UpdateTexture(T, nullptr, S.Pixels(), S.Width() * 4);
    FIcons.emplace_back(ClassName, T);
    return T;
}

void TWindow::UpdateFormTexture() {
    TSimulation* Sim = FSession.Simulation();
    TCustomForm* Form = Sim ? static_cast<TCustomForm*>(Sim->Form()) : FSession.Form();
    Application->ProcessMessages();
    TSurface* S = Form->Surface();
    if (!S) return;
    // Only a picture that changed since the last frame is uploaded again.
    std::string Key = std::to_string(reinterpret_cast<uintptr_t>(Form)) + "/" + std::to_string(Form->PaintCount());
    if (const statmach::TCoverage* C = FSession.ShownCoverage()) Key += "/c" + std::to_string(C->States.size()) + ":" + C->Write();
    if (Sim) Key += "/b" + std::to_string(Sim->Entered()) + Sim->Asking();
    if (Sim)
        for (int32_t I = 0; I < Sim->Form()->ComponentCount(); ++I)
            if (Sim->HasBreakpoint(Sim->Form()->Components(I)->Name())) Key += "/" + Sim->Form()->Components(I)->Name();
    if (FFormTexture && Key == FUploadedKey && FTextureW == S->Width() && FTextureH == S->Height()) return;
    FUploadedKey = Key;
    FUploadedForm = Form;
    FUploadedPaint = Form->PaintCount();
    if (!FFormTexture || FTextureW != S->Width() || FTextureH != S->Height()) {
        if (FFormTexture) SDL_DestroyTexture(FFormTexture);
        FTextureW = S->Width();
        FTextureH = S->Height();
        FFormTexture = SDL_CreateTexture(FRenderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         std::max(FTextureW, 1), std::max(FTextureH, 1));
    }
    if (Sim || FSession.ShownCoverage()) {
        TSurface Picture = FSession.Picture();
        SDL_UpdateTexture(FFormTexture, nullptr, Picture.Pixels(), Picture.Width() * 4);
    } else {
        SDL_UpdateTexture(FFormTexture, nullptr, S->Pixels(), S->Width() * 4);
    }
}

void TWindow::MenuBar() {
    if (!ImGui::BeginMainMenuBar()) return;
    TFormDesigner& D = FSession.Designer();
    if (ImGui::BeginMenu("File")) {
        if (ImGui::MenuItem("New", "Ctrl+N")) FDialog = FSession.Dirty() ? dlgAskNew : (FSession.New(), dlgNone);
        if (ImGui::MenuItem("Open...", "Ctrl+O")) FDialog = FSession.Dirty() ? dlgAskOpen : dlgOpen;
        if (ImGui::MenuItem("Save", "Ctrl+S")) {
            if (FSession.FileName().empty())
                FDialog = dlgSaveAs;
            else
                Guarded([&] { FSession.Save(FSession.FileName()); });
        }
        if (ImGui::MenuItem("Save As...", "Ctrl+Shift+S")) FDialog = dlgSaveAs;
        ImGui::Separator();
        if (ImGui::MenuItem("Quit", "Ctrl+Q")) FDialog = FSession.Dirty() ? dlgAskQuit : (FQuit = true, dlgNone);
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Edit")) {
        if (ImGui::MenuItem("Undo", "Ctrl+Z", false, D.CanUndo())) D.Undo();
        if (ImGui::MenuItem("Redo", "Ctrl+Y", false, D.CanRedo())) D.Redo();
        ImGui::Separator();
        bool Any = !D.Selection().empty();
        if (ImGui::MenuItem("Cut", "Ctrl+X", false, Any)) D.CutSelection();
        if (ImGui::MenuItem("Copy", "Ctrl+C", false, Any)) D.CopySelection();
        if (ImGui::MenuItem("Paste", "Ctrl+V", false, !D.Clipboard.empty())) D.Paste(D.Clipboard);
        if (ImGui::MenuItem("Delete", "Del", false, Any)) D.DeleteSelection();
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Run")) {
        if (!FSession.Simulation()) {
            if (ImGui::MenuItem("Run mode", "F9")) Guarded([&] { FSession.Run(); });
        } else if (ImGui::MenuItem("Back to design", "F9")) {
            FSession.Design();
        }
        ImGui::Separator();
        if (ImGui::MenuItem("Open coverage...")) FDialog = dlgOpenCoverage;
        if (ImGui::MenuItem("Save coverage...", nullptr, false, FSession.Simulation() || FSession.ShownCoverage()))
            FDialog = dlgSaveCoverage;
        bool Shown = FSession.CoverageShown();
        if (ImGui::MenuItem("Show coverage", nullptr, &Shown)) FSession.SetCoverageShown(Shown);
        ImGui::EndMenu();
    }
    ImGui::EndMainMenuBar();
}

// A first layout: palette and tree on the left, the form in the middle, the inspector on the right.
void FirstPlace(float X, float Y, float W, float H) {
    ImGui::SetNextWindowPos(ImVec2(X, Y), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(W, H), ImGuiCond_FirstUseEver);
}

void TWindow::Palette() {
    FirstPlace(0, 20, 240, 260);
    ImGui::Begin("Palette");
    TFormDesigner& D = FSession.Designer();
    if (ImGui::BeginTabBar("Pages")) {
        for (const TPalettePage& Page : designer::Palette()) {
            if (!ImGui::BeginTabItem(Page.Name.c_str())) continue;
            for (const std::string& C : Page.Classes) {
                bool Picked = D.PendingClass == C;
                if (SDL_Texture* T = Icon(C)) {
                    ImGui::Image(T, ImVec2(IconW, IconH));
                    ImGui::SameLine();
                }
                ImGui::PushID(C.c_str());
                if (ImGui::Selectable(C.c_str(), Picked, 0, ImVec2(0, IconH))) D.PendingClass = Picked ? "" : C;
                ImGui::PopID();
            }
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    if (!D.PendingClass.empty()) ImGui::TextDisabled("Click on the form to drop a %s", D.PendingClass.c_str());
    ImGui::End();
}

void TWindow::Tree(TWinControl* Parent) {
    TFormDesigner& D = FSession.Designer();
    for (int32_t I = 0; I < Parent->ControlCount(); ++I) {
        TControl* C = Parent->Controls(I);
        if (C->Owner() != FSession.Form()) continue;
        std::string Label = C->Name() + ": " +
                            (D.Stored().Find(C) ? D.Stored().Find(C)->ClassName : std::string(C->ClassName()));
        if (auto* Holder = dynamic_cast<TRecordHolder*>(C)) Label = C->Name() + ": " + Holder->HeldRecord().ClassName + " (kept)";
        auto* Window = dynamic_cast<TWinControl*>(C);
        ImGuiTreeNodeFlags Flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_DefaultOpen;
        if (!Window || Window->ControlCount() == 0) Flags |= ImGuiTreeNodeFlags_Leaf;
        if (D.IsSelected(C)) Flags |= ImGuiTreeNodeFlags_Selected;
        bool Open = ImGui::TreeNodeEx(C, Flags, "%s", Label.c_str());
        if (ImGui::IsItemClicked()) D.Select(C, ImGui::GetIO().KeyShift);
        if (Open) {
            if (Window) Tree(Window);
            ImGui::TreePop();
        }
    }
}

void TWindow::ComponentTree() {
    FirstPlace(0, 280, 240, 496);
    ImGui::Begin("Components", nullptr, ImGuiWindowFlags_HorizontalScrollbar);  // long names scroll
    TCustomForm* Form = FSession.Form();
    if (ImGui::Selectable((Form->Name() + " (form)").c_str(), FSession.Designer().IsSelected(Form)))
        FSession.Designer().Select(Form);
    Tree(Form);
    ImGui::End();
}

void TWindow::Inspector() {
    FirstPlace(900, 20, 380, 756);
    ImGui::Begin("Object Inspector");
    TFormDesigner& D = FSession.Designer();
    if (D.Selection().empty()) {
        ImGui::TextDisabled("Nothing selected");
        ImGui::End();
        return;
    }
    // With several selected: the properties they share, shown as the first has them.
    const std::vector<TComponent*> Targets = D.Selection();
    TComponent* C = Targets[0];
    if (Targets.size() == 1)
        ImGui::Text("%s: %s", C->Name().c_str(), std::string(C->ClassName()).c_str());
    else
        ImGui::Text("%zu components: what they share", Targets.size());
    auto Shared = [&](const TPropInfo& P) {
        for (TComponent* Other : Targets) {
            const TPropInfo* Theirs = Other->ClassType().FindProperty(P.Name);
            if (!Theirs || Theirs->Kind != P.Kind) return false;
        }
        return true;
    };
    if (!ImGui::BeginTable("Properties", 2, ImGuiTableFlags_Borders | ImGuiTableFlags_Resizable)) {
        ImGui::End();
        return;
    }
    std::function<void(TObject*, const std::string&)> Rows = [&](TObject* Target, const std::string& Prefix) {
        for (const auto& Info : Target->ClassType().Properties()) {
            const TPropInfo& P = *Info;
            if (Prefix.empty() && !Shared(P)) continue;
            if (Targets.size() > 1 && P.Kind == pkMethod) continue;  // each keeps its own handler
            std::string Name = Prefix + P.Name;
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::TextUnformatted(Name.c_str());
            ImGui::TableSetColumnIndex(1);
            ImGui::PushID(Name.c_str());
            ImGui::SetNextItemWidth(-1);
            switch (P.Kind) {
            case pkString: {
                char Buf[512];
                std::snprintf(Buf, sizeof Buf, "%s", P.GetStr(Target).c_str());
                if (ImGui::InputText("##v", Buf, sizeof Buf, ImGuiInputTextFlags_EnterReturnsTrue)) Apply(Targets, Name, Quote(Buf));
                break;
            }
            case pkInteger: {
                int V = static_cast<int>(P.GetOrd(Target));
                std::string Ident = P.Idents ? P.Idents->ToIdent(V) : "";
                if (!Ident.empty()) {
                    char Buf[128];
                    std::snprintf(Buf, sizeof Buf, "%s", Ident.c_str());
                    if (ImGui::InputText("##v", Buf, sizeof Buf, ImGuiInputTextFlags_EnterReturnsTrue)) Apply(Targets, Name, Buf);
                } else if (ImGui::InputInt("##v", &V, 1, 8, ImGuiInputTextFlags_EnterReturnsTrue)) {
                    Apply(Targets, Name, std::to_string(V));
                }
                break;
            }
            case pkBool: {
                bool V = P.GetOrd(Target) != 0;
                if (ImGui::Checkbox("##v", &V)) Apply(Targets, Name, V ? "True" : "False");
                break;
            }
            case pkEnum: {
                int64_t V = P.GetOrd(Target);
                const char* Now = V >= 0 && V < static_cast<int64_t>(P.Enum->Names.size()) ? P.Enum->Names[V].c_str() : "?";
                if (ImGui::BeginCombo("##v", Now)) {
                    for (const std::string& E : P.Enum->Names)
                        if (ImGui::Selectable(E.c_str(), E == Now)) Apply(Targets, Name, E);
                    ImGui::EndCombo();
                }
                break;
            }
            case pkSet: {
                uint64_t Bits = static_cast<uint64_t>(P.GetOrd(Target));
                for (size_t E = 0; E < P.Enum->Names.size() && E < 64; ++E) {
                    bool On = Bits & (uint64_t{1} << E);
                    if (ImGui::Checkbox(P.Enum->Names[E].c_str(), &On)) {
                        uint64_t New = On ? Bits | (uint64_t{1} << E) : Bits & ~(uint64_t{1} << E);
                        std::string Text = "[";
                        for (size_t K = 0; K < P.Enum->Names.size() && K < 64; ++K)
                            if (New & (uint64_t{1} << K)) Text += (Text.size() > 1 ? ", " : "") + P.Enum->Names[K];
                        Apply(Targets, Name, Text + "]");
                    }
                }
                break;
            }
            case pkComponent: {
                TComponent* Now = P.GetRef(Target);
                if (ImGui::BeginCombo("##v", Now ? Now->Name().c_str() : "(none)")) {
                    if (ImGui::Selectable("(none)", !Now)) Apply(Targets, Name, "nil");
                    TCustomForm* Form = FSession.Form();
                    for (int32_t K = 0; K < Form->ComponentCount(); ++K) {
                        TComponent* Candidate = Form->Components(K);
                        if (!Candidate->InheritsFrom(*P.RefClass) || Candidate == C) continue;
                        if (ImGui::Selectable(Candidate->Name().c_str(), Candidate == Now)) Apply(Targets, Name, Candidate->Name());
                    }
                    ImGui::EndCombo();
                }
                break;
            }
            case pkMethod: {
                std::string Method;
                if (const TStoredComponent* S = FSession.Designer().Stored().Find(C))
                    for (const auto& E : S->Entries)
                        if (SameText(E.Name, Name) && E.Read.Type == vaIdent) Method = E.Read.Bytes;
                char Buf[256];
                std::snprintf(Buf, sizeof Buf, "%s", Method.c_str());
                if (ImGui::InputText("##v", Buf, sizeof Buf, ImGuiInputTextFlags_EnterReturnsTrue))
                    Apply(Targets, Name, Buf[0] ? Buf : "nil");
                break;
            }
            case pkClass:
                if (TPersistent* Sub = P.GetObj(Target)) {
                    ImGui::TextDisabled("(%s)", Sub->ClassType().Name());
                    ImGui::PopID();
                    Rows(Sub, Name + ".");
                    continue;
                }
                break;
            }
            ImGui::PopID();
        }
    };
    Rows(C, "");
    ImGui::EndTable();
    ImGui::End();
}

void TWindow::FormArea() {
    TCustomForm* Form = FSession.Form();
    FirstPlace(240, 20, 660, 756);
    ImGui::SetNextWindowContentSize(ImVec2(static_cast<float>(Form->ClientWidth()), static_cast<float>(Form->ClientHeight())));
    ImGui::Begin("Form", nullptr, ImGuiWindowFlags_HorizontalScrollbar);
    ImVec2 Origin = ImGui::GetCursorScreenPos();
    if (Origin.x != FFormOrigin.x || Origin.y != FFormOrigin.y) {
        FFormOrigin = Origin;
        // Where the form's client area lies in the window, for scripts that drive the real window.
        FSession.Note("origin\t" + std::to_string(static_cast<int>(Origin.x)) + "\t" + std::to_string(static_cast<int>(Origin.y)));
    }
    if (FFormTexture)
        ImGui::Image(FFormTexture, ImVec2(static_cast<float>(FTextureW), static_cast<float>(FTextureH)));
    FFormHovered = ImGui::IsItemHovered();
    FFormVisible = ImGui::IsItemVisible();
    if (ImGui::IsWindowFocused()) FFormFocused = true;
    ImGui::End();
}

void TWindow::StatusLine() {
    ImGuiViewport* VP = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(VP->WorkPos.x, VP->WorkPos.y + VP->WorkSize.y - 24));
    ImGui::SetNextWindowSize(ImVec2(VP->WorkSize.x, 24));
    ImGui::Begin("Status", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    std::string Selected;
    for (TComponent* C : FSession.Designer().Selection()) Selected += (Selected.empty() ? "" : ", ") + C->Name();
    std::string Left = Selected.empty() ? "nothing selected" : Selected;
    if (FSession.Simulation()) Left = "Run mode: click a state to set or clear a breakpoint";
    if (const statmach::TCoverage* C = FSession.ShownCoverage()) {
        TCustomForm* Shown = FSession.Simulation() ? static_cast<TCustomForm*>(FSession.Simulation()->Form()) : FSession.Form();
        Left += "   |   " + statmach::Summarize(Shown, *C).Text();
    }
    ImGui::Text("%s   |   %s", Left.c_str(), FSession.LastError().empty() ? "ready" : FSession.LastError().c_str());
    ImGui::End();
}

// Run mode's controls and its trace, where the palette and inspector are in design mode.
void TWindow::RunPanel() {
    TSimulation* Sim = FSession.Simulation();
    if (!Sim) return;
    Sim->Tick(SDL_GetTicks64(), 200);
    FirstPlace(904, 20, 370, 756);
    ImGui::Begin("Run");
    const TRunStatus Status = Sim->Status();
    if (ImGui::Button("Start")) Sim->Start();
    ImGui::SameLine();
    ImGui::BeginDisabled(Status != rsRunning && Status != rsAsking);
    if (ImGui::Button("Stop")) Sim->Stop();
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(Status != rsPaused);
    if (ImGui::Button("Continue")) Sim->Continue();
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Back to design")) {
        FSession.Design();
        ImGui::End();
        return;
    }
    ImGui::Checkbox("Single Step", &Sim->SingleStep);
    ImGui::SameLine();
    ImGui::Checkbox("Answer with defaults", &Sim->AnswerWithDefaults);
    int Pause = static_cast<int>(Sim->PauseMs);
    ImGui::SetNextItemWidth(200);
    if (ImGui::SliderInt("Pause per state (ms)", &Pause, 0, 2000)) Sim->PauseMs = static_cast<uint32_t>(Pause);
    ImGui::Separator();
    static const char* const Words[] = {"Ready: press Start", "Running", "Waiting for an answer", "Paused", "Ended"};
    ImGui::Text("%s", Words[Status]);
    if (statmach::TStateMachine* M = Sim->Machine(); M && M->State()) {
        ImGui::Text("Current state: %s (%s)", M->State()->Name().c_str(), M->State()->GetHint().c_str());
        std::string Events = Sim->EventNames(M->State());
        if (!Events.empty()) ImGui::TextWrapped("Code here: %s", Events.c_str());
    }
    if (Status == rsAsking) {
        const TComponent* Q = Sim->Form()->FindComponent(Sim->Asking());
        auto* Decision = dynamic_cast<const statmach::TStateControl*>(Q);
        ImGui::TextWrapped("%s asks: %s", Sim->Asking().c_str(), Decision ? Decision->GetHint().c_str() : "");
        if (ImGui::Button("Yes", ImVec2(80, 0))) Sim->Answer(true);
        ImGui::SameLine();
        if (ImGui::Button("No", ImVec2(80, 0))) Sim->Answer(false);
    }
    ImGui::Separator();
    ImGui::Checkbox("Follow", &FFollowTrace);
    ImGui::BeginChild("Trace", ImVec2(0, 0), true);
    const auto& Trace = Sim->Trace();
    ImGuiListClipper Clip;
    Clip.Begin(static_cast<int>(Trace.size()));
    while (Clip.Step())
        for (int I = Clip.DisplayStart; I < Clip.DisplayEnd; ++I) {
            std::string Line = Trace[static_cast<size_t>(I)];
            std::replace(Line.begin(), Line.end(), '\t', ' ');
            ImGui::TextUnformatted(Line.c_str());
        }
    if (FFollowTrace && (Status == rsRunning || Status == rsAsking)) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
    ImGui::End();
}

void TWindow::Dialogs() {
    if (!FMessage.empty()) {
        ImGui::OpenPopup("Message");
        if (ImGui::BeginPopupModal("Message", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
            ImGui::TextUnformatted(FMessage.c_str());
            if (ImGui::Button("OK") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter))) {
                FMessage.clear();
                ImGui::CloseCurrentPopup();
            }
            ImGui::EndPopup();
        }
        return;
    }
    auto Ask = [&](const char* Title, const std::function<void()>& Then) {
        if (!FDialogOpened) ImGui::OpenPopup(Title);
        FDialogOpened = true;
        if (ImGui::BeginPopupModal(Title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
            ImGui::Text("%s has unsaved changes. Save them first?", FSession.FileName().empty() ? "The form" : FSession.FileName().c_str());
            if (ImGui::Button("Save")) {
                Guarded([&] { FSession.Save(FSession.FileName().empty() ? "untitled.dfm" : FSession.FileName()); });
                FDialog = dlgNone;
                Then();
            }
            ImGui::SameLine();
            if (ImGui::Button("Discard")) {
                FDialog = dlgNone;
                Then();
            }
            ImGui::SameLine();
            if (ImGui::Button("Cancel")) FDialog = dlgNone;
            if (FDialog == dlgNone) ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
    };
    auto AskPath = [&](const char* Title, const std::function<void(const std::string&)>& Then) {
        if (!FDialogOpened) {
            ImGui::OpenPopup(Title);
            FPathInput = FSession.FileName();
        }
        FDialogOpened = true;
        if (ImGui::BeginPopupModal(Title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
            char Buf[1024];
            std::snprintf(Buf, sizeof Buf, "%s", FPathInput.c_str());
            ImGui::SetNextItemWidth(480);
            if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
            bool Enter = ImGui::InputText("File", Buf, sizeof Buf, ImGuiInputTextFlags_EnterReturnsTrue);
            FPathInput = Buf;
            if (ImGui::Button("OK") || Enter) {
                FDialog = dlgNone;
                Then(FPathInput);
            }
            ImGui::SameLine();
            if (ImGui::Button("Cancel")) FDialog = dlgNone;
            if (FDialog == dlgNone) ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
    };
    switch (FDialog) {
    case dlgNone: FDialogOpened = false; return;
    case dlgOpenCoverage:
        AskPath("Open coverage", [&](const std::string& P) {
            Guarded([&] { FSession.ShowCoverage(statmach::TCoverage::Load(P)); });
        });
        return;
    case dlgSaveCoverage:
        AskPath("Save coverage", [&](const std::string& P) {
            Guarded([&] {
                const statmach::TCoverage* C =
                    FSession.Simulation() ? &FSession.Simulation()->Coverage() : FSession.ShownCoverage();
                if (C) C->Save(P);
            });
        });
        return;
    case dlgOpen: AskPath("Open", [&](const std::string& P) { Guarded([&] { FSession.Open(P); }); }); return;
    case dlgSaveAs: AskPath("Save As", [&](const std::string& P) { Guarded([&] { FSession.Save(P); }); }); return;
    case dlgAskNew: Ask("New form", [&] { FSession.New(); }); return;
    case dlgAskOpen: Ask("Open another form", [&] { FDialog = dlgOpen; FDialogOpened = false; }); return;
    case dlgAskQuit: Ask("Quit", [&] { FQuit = true; }); return;
    }
}

bool TWindow::HandleShortcut(const SDL_Event& E) {
    if (E.type != SDL_KEYDOWN || FDialog != dlgNone) return false;
    if (E.key.keysym.sym == SDLK_F12) {
        FShotWanted = true;
        return true;
    }
    const bool Ctrl = E.key.keysym.mod & KMOD_CTRL, Shift = E.key.keysym.mod & KMOD_SHIFT;
    if (!Ctrl) return false;
    switch (E.key.keysym.sym) {
    case SDLK_n: FDialog = FSession.Dirty() ? dlgAskNew : (FSession.New(), dlgNone); return true;
    case SDLK_o: FDialog = FSession.Dirty() ? dlgAskOpen : dlgOpen; return true;
    case SDLK_s:
        if (Shift || FSession.FileName().empty())
            FDialog = dlgSaveAs;
        else
            Guarded([&] { FSession.Save(FSession.FileName()); });
        return true;
    case SDLK_q: FDialog = FSession.Dirty() ? dlgAskQuit : (FQuit = true, dlgNone); return true;
    default: break;
    }
    // The edit shortcuts work wherever the focus is, but in a text field; Run mode edits nothing.
    if (ImGui::GetIO().WantTextInput || FSession.Simulation()) return false;
    TFormDesigner& D = FSession.Designer();
    switch (E.key.keysym.sym) {
    case SDLK_z: D.Undo(); return true;
    case SDLK_y: D.Redo(); return true;
    case SDLK_x: D.CutSelection(); return true;
    case SDLK_c: D.CopySelection(); return true;
    case SDLK_v: D.Paste(D.Clipboard); return true;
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
            if (E.type == SDL_QUIT) FDialog = FSession.Dirty() ? dlgAskQuit : (FQuit = true, dlgNone);
            if (HandleShortcut(E)) continue;
            // Mouse and keys over the form go to it through the platform's input path.
            TCustomForm* Form = FSession.Form();
            int32_t X = 0, Y = 0;
            if (E.type == SDL_MOUSEBUTTONDOWN || E.type == SDL_MOUSEBUTTONUP) {
                X = E.button.x - static_cast<int32_t>(FFormOrigin.x);
                Y = E.button.y - static_cast<int32_t>(FFormOrigin.y);
            } else if (E.type == SDL_MOUSEMOTION) {
                X = E.motion.x - static_cast<int32_t>(FFormOrigin.x);
                Y = E.motion.y - static_cast<int32_t>(FFormOrigin.y);
            }
            // Over the form's picture: judged from the event itself, not the last frame.
            const bool OverForm = X >= 0 && Y >= 0 && X < FTextureW && Y < FTextureH && FFormVisible;
            TShiftState Mods;
            if (SDL_GetModState() & KMOD_SHIFT) Mods.Include(ssShift);
            if (SDL_GetModState() & KMOD_CTRL) Mods.Include(ssCtrl);
            if (SDL_GetModState() & KMOD_ALT) Mods.Include(ssAlt);
            if (TSimulation* Sim = FSession.Simulation()) {
                // In Run mode a click on a state sets or clears its breakpoint; nothing is edited.
                if (E.type == SDL_MOUSEBUTTONDOWN && E.button.button == SDL_BUTTON_LEFT && OverForm && FDialog == dlgNone &&
                    FMessage.empty()) {
                    TControl* Hit = Sim->Form()->ControlAtFormPos({X, Y}, true);
                    if (auto* State = dynamic_cast<statmach::TStateControl*>(Hit)) {
                        Sim->ToggleBreakpoint(State->Name());
                        FSession.Note(std::string(Sim->HasBreakpoint(State->Name()) ? "break\t" : "unbreak\t") + State->Name());
                    }
                }
                if (E.type == SDL_KEYDOWN && E.key.keysym.sym == SDLK_F9) FSession.Design();
                continue;
            }
            if (E.type == SDL_KEYDOWN && E.key.keysym.sym == SDLK_F9) {
                Guarded([&] { FSession.Run(); });
                continue;
            }
            if (E.type == SDL_MOUSEBUTTONDOWN && E.button.button == SDL_BUTTON_LEFT && OverForm && FDialog == dlgNone &&
                FMessage.empty()) {
                FPressedOnForm = true;
                Headless().MouseDown(Form, X, Y, mbLeft, Mods);
            } else if (E.type == SDL_MOUSEMOTION && (FPressedOnForm || OverForm)) {
                if (FPressedOnForm) Mods.Include(ssLeft);
                Headless().MouseMove(Form, X, Y, Mods);
            } else if (E.type == SDL_MOUSEBUTTONUP && E.button.button == SDL_BUTTON_LEFT && FPressedOnForm) {
                FPressedOnForm = false;
                Headless().MouseUp(Form, X, Y, mbLeft, Mods);
            } else if (E.type == SDL_KEYDOWN && FFormFocused && !ImGui::GetIO().WantTextInput) {
                WPARAM K = 0;
                switch (E.key.keysym.sym) {
                case SDLK_DELETE: K = VK_DELETE; break;
                case SDLK_LEFT: K = VK_LEFT; break;
                case SDLK_RIGHT: K = VK_RIGHT; break;
                case SDLK_UP: K = VK_UP; break;
                case SDLK_DOWN: K = VK_DOWN; break;
                case SDLK_ESCAPE: K = VK_ESCAPE; break;
                default:
                    if (E.key.keysym.sym >= 'a' && E.key.keysym.sym <= 'z') K = static_cast<WPARAM>(E.key.keysym.sym - 'a' + 'A');
                }
                if (K) Headless().Key(Form, K, Mods);
            }
            Application->ProcessMessages();
            FSession.Poll();
        }
        // The platform's cursor, confinement and capture, on the real window.
        TCursor Want = Headless().Cursor();
        if (Want != FShownCursor) {
            SDL_SystemCursor Shape = SdlCursor(Want);
            if (!FCursors[Shape]) FCursors[Shape] = SDL_CreateSystemCursor(Shape);
            SDL_SetCursor(FCursors[Shape]);
            FShownCursor = Want;
        }
        if (Headless().CursorClipped()) {
            const TRect& R = Headless().CursorClip();
            SDL_Rect Area{R.Left + static_cast<int>(FFormOrigin.x), R.Top + static_cast<int>(FFormOrigin.y), R.Width(), R.Height()};
            SDL_SetWindowMouseRect(FWindow, &Area);
        } else {
            SDL_SetWindowMouseRect(FWindow, nullptr);
        }
        UpdateFormTexture();
        SDL_SetWindowTitle(FWindow, FSession.Title().c_str());
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        FFormFocused = false;
        MenuBar();
        if (FSession.Simulation()) {
            RunPanel();
        } else {
            Palette();
            ComponentTree();
            Inspector();
        }
        FormArea();
        StatusLine();
        Dialogs();
        ImGui::Render();
        SDL_SetRenderDrawColor(FRenderer, 0x3A, 0x3F, 0x46, 0xFF);
        SDL_RenderClear(FRenderer);
        RenderDrawData(FRenderer, ImGui::GetDrawData());
        if (FShotWanted) {
            FShotWanted = false;
            Guarded([&] {
                SaveWindowPicture(FRenderer, FShotPath);
                FSession.Note("screenshot\t" + FShotPath);
            });
        }
        SDL_RenderPresent(FRenderer);
        // A run in progress paints on its own time; otherwise wait for input.
        const bool Moving = FSession.Simulation() && FSession.Simulation()->Status() == rsRunning;
        if (!Any) SDL_WaitEventTimeout(nullptr, Moving ? 5 : 50);
    }
    for (SDL_Cursor* C : FCursors)
        if (C) SDL_FreeCursor(C);
    for (auto& [Name, T] : FIcons)
        if (T) SDL_DestroyTexture(T);
    if (FFormTexture) SDL_DestroyTexture(FFormTexture);
    return 0;
}

} // namespace

int RunWindow(TSession& Session, std::string& Why, const std::string& ScreenshotPath) {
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
    SDL_Window* Window = SDL_CreateWindow(Session.Title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280,
                                          800, SDL_WINDOW_RESIZABLE);
    // ImGui draws triangles and the form is one picture: the software renderer does both
    // without loading an OpenGL stack on a display that has no GPU.
    SDL_Renderer* Renderer = Window ? SDL_CreateRenderer(Window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!Renderer) {
        Why = SDL_GetError();
        if (Window) SDL_DestroyWindow(Window);
        SDL_Quit();
        return 1;
    }
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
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
    int Status = TWindow(Session, Window, Renderer, ScreenshotPath).Run();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_DestroyTexture(Font);
    SDL_DestroyRenderer(Renderer);
    SDL_DestroyWindow(Window);
    SDL_Quit();
    return Status;
}

} // namespace designer
