/*
 * Draws the search box and steps the designer's selection through the components matching its
 * text; the search runs afresh each time, so the selection itself marks the place reached.
 */
#include <imgui.h>

#include <cstdio>

#include "Panels.h"
#include "platform/DesignerEdits.h"

namespace designer {

using namespace platform;

void TFindPanel::FindNext() {
    std::vector<TComponent*> Found = FindComponents(FSession.Form(), FText);
    if (Found.empty()) {
        if (!FText.empty()) FSession.Error("no component's name or caption holds '" + FText + "'");
        return;
    }
    TFormDesigner& D = FSession.Designer();
    // Starts at the first match unless the single selected component is itself a match; with three
    // matches and the last selected, (2 + 1) % 3 wraps to 0.
    size_t Next = 0;
    if (D.Selection().size() == 1)
        for (size_t I = 0; I < Found.size(); ++I)
            if (Found[I] == D.Selection()[0]) Next = (I + 1) % Found.size();
    D.Select(Found[Next]);
    FShow();
}

void TFindPanel::Draw() {
    if (!FShown) return;
    ImGui::SetNextWindowPos(ImVec2(910, 40), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(340, 0), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Find", &FShown, ImGuiWindowFlags_NoCollapse)) {
        char Buf[256];
        std::snprintf(Buf, sizeof Buf, "%s", FText.c_str());
        // Focus goes to the next widget submitted, so this must precede the input; clearing the
        // flag keeps later frames from taking the keyboard back.
        if (FFocus) ImGui::SetKeyboardFocusHere();
        FFocus = false;
        ImGui::SetNextItemWidth(-1);
        const bool Enter = ImGui::InputTextWithHint("##find", "name or caption (Enter, F3: next)", Buf, sizeof Buf,
                                                    ImGuiInputTextFlags_EnterReturnsTrue);
        FText = Buf;
        if (Enter) {
            FindNext();
            FFocus = true;  // Enter again finds the next
        }
        const size_t Count = FindComponents(FSession.Form(), FText).size();
        if (!FText.empty()) ImGui::TextDisabled("%zu found", Count);
    }
    // ImGui needs End even when Begin returns false for a collapsed or clipped window.
    ImGui::End();
}

} // namespace designer
