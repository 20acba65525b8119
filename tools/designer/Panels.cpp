#include "Panels.h"

#include <imgui.h>

#include "platform/Exception.h"

namespace designer {

void FirstPlace(float X, float Y, float W, float H) {
    ImGui::SetNextWindowPos(ImVec2(X, Y), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(W, H), ImGuiCond_FirstUseEver);
}

void Guarded(TSession& Session, const std::function<void()>& Action) {
    try {
        Action();
    } catch (const platform::Exception& E) {
        Session.Error(E.Message());
    }
}

} // namespace designer
