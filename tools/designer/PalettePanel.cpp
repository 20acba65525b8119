#include <SDL2/SDL.h>
#include <imgui.h>

#include "Panels.h"
#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Exception.h"
#include "platform/Reflection.h"
#include "statmach/Statmach.h"

namespace designer {

using namespace platform;

namespace {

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
        Form->PaintTo(Out.Target());  // the window may hold none of the form: painted here whole
    } catch (const Exception&) {
    }
    TObject::Free(Form);
    return Out;
}

} // namespace

TPalettePanel::~TPalettePanel() {
    for (auto& [Name, T] : FIcons)
        if (T) SDL_DestroyTexture(T);
}

SDL_Texture* TPalettePanel::Icon(const std::string& ClassName) {
    for (auto& [Name, T] : FIcons)
        if (Name == ClassName) return T;
    TSurface S = DrawIcon(ClassName);
    SDL_Texture* T = SDL_CreateTexture(FRenderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STATIC, S.Width(), S.Height());
    if (T) SDL_UpdateTexture(T, nullptr, S.Pixels(), S.Width() * 4);
    FIcons.emplace_back(ClassName, T);
    return T;
}

void TPalettePanel::Draw() {
    FirstPlace(0, 20, 240, 260);
    ImGui::Begin("Palette");
    TFormDesigner& D = FSession.Designer();
    // Escape puts a picked class down, as it ends every other tool: a pick
    // left armed dropped a state at a click much later.
    if (!D.PendingClass.empty() && FDragged.empty() && !ImGui::GetIO().WantTextInput &&
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
        D.PendingClass.clear();
        FSession.Note("palette\t-");
    }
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
                if (ImGui::Selectable(C.c_str(), Picked, 0, ImVec2(0, IconH))) {
                    D.PendingClass = Picked ? "" : C;
                    FSession.Note("palette\t" + (D.PendingClass.empty() ? std::string("-") : D.PendingClass));
                }
                // Or dragged out onto the form.
                if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) D.PendingClass = FDragged = C;
                ImGui::PopID();
            }
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    if (!FDragged.empty()) {
        if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
            ImGui::SetTooltip("%s: release over the form to drop it", FDragged.c_str());
        } else {
            // Released, and not over the form (which took the drop): nothing is dropped.
            if (D.PendingClass == FDragged) D.PendingClass.clear();
            FDragged.clear();
        }
    }
    if (!D.PendingClass.empty()) ImGui::TextDisabled("Click on the form to drop a %s", D.PendingClass.c_str());
    ImGui::End();
}

} // namespace designer
