/*
 * Turns one table of commands into the menu bar, the keyboard shortcuts and the list of keys. The
 * three walk FCommands in the order added, so that order settles where a menu stands and which
 * command gets a shared key. Enabled and Checked are asked afresh at each use, so no state is kept
 * here between frames.
 */
#include "Commands.h"

#include <imgui.h>

#include <algorithm>
#include <utility>

namespace designer {

using namespace platform;

std::string TShortcut::Text() const {
    if (Empty()) return {};
    std::string Out;
    if (Shift.Contains(ssCtrl)) Out += "Ctrl+";
    if (Shift.Contains(ssShift)) Out += "Shift+";
    if (Shift.Contains(ssAlt)) Out += "Alt+";
    // F1 to F12 have consecutive codes: VK_F1 + 8 gives 8 + 1, so "F9".
    if (Key >= VK_F1 && Key <= VK_F1 + 11) return Out + "F" + std::to_string(Key - VK_F1 + 1);
    // Keys that are no letter or digit go by their names: their codes are
    // other characters' ("Alt+&" was Alt+Up).
    static const std::pair<WPARAM, const char*> Named[] = {
        {VK_DELETE, "Del"}, {VK_UP, "Up"},         {VK_DOWN, "Down"},   {VK_LEFT, "Left"},
        {VK_RIGHT, "Right"}, {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"}, {VK_TAB, "Tab"},
        {VK_SPACE, "Space"},
    };
    for (const auto& [Code, Name] : Named)
        if (Key == Code) return Out + Name;
    // Only for digits and capital letters is the key code also the character. Any other key shows
    // its number, so VK_INSERT reads "#45".
    const bool Plain = (Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z');
    return Out + (Plain ? std::string(1, static_cast<char>(Key)) : "#" + std::to_string(Key));
}

void TCommands::MenuBar() const {
    if (!ImGui::BeginMainMenuBar()) return;
    std::vector<std::string> Menus;
    for (const TCommand& C : FCommands) {
        std::string Menu = C.Path.substr(0, C.Path.find('/'));
        if (std::find(Menus.begin(), Menus.end(), Menu) == Menus.end()) Menus.push_back(Menu);
    }
    for (const std::string& Menu : Menus) {
        if (!ImGui::BeginMenu(Menu.c_str())) continue;
        for (const TCommand& C : FCommands) {
            const size_t Slash = C.Path.find('/');
            // The second test drops a path with no slash: its Slash is npos, which equals no
            // menu's length, so it gives a menu but no item.
            if (C.Path.compare(0, Slash, Menu) != 0 || Slash != Menu.size()) continue;
            if (C.SeparatorBefore) ImGui::Separator();
            const std::string Keys = C.Keys.Text();
            const bool Enabled = !C.Enabled || C.Enabled();
            if (!Enabled && C.HiddenWhenDisabled) continue;
            if (C.Submenu) {
                // A disabled submenu is drawn grey and BeginMenu returns false, so Submenu is not
                // called for it.
                if (ImGui::BeginMenu(C.Path.substr(Slash + 1).c_str(), Enabled)) {
                    C.Submenu();
                    ImGui::EndMenu();
                }
                continue;
            }
            const bool Checked = C.Checked && C.Checked();
            // The action runs inside the loop over FCommands, so it must not add a command: the
            // vector could move under C.
            if (ImGui::MenuItem(C.Path.substr(Slash + 1).c_str(), Keys.empty() ? nullptr : Keys.c_str(), Checked, Enabled))
                C.Action();
        }
        ImGui::EndMenu();
    }
    ImGui::EndMainMenuBar();
}

bool TCommands::KeyDown(const TInputMessage& Key, bool InText) const {
    if (Key.Msg != WM_KEYDOWN) return false;
    // Drops whatever else the shift state holds, such as mouse buttons, so the match is exact on
    // these three: Ctrl+Shift+S does not run a Ctrl+S command.
    const TShiftState Modifiers = Key.Shift * TShiftState{ssShift, ssCtrl, ssAlt};
    for (const TCommand& C : FCommands) {
        if (C.Keys.Empty() || C.Keys.Key != Key.Key || C.Keys.Shift != Modifiers) continue;
        // A command passed over does not use up the key. Two commands may share a shortcut if only
        // one is enabled at a time, and a ksForm key ends in false unless another command takes
        // it.
        if (C.Scope == ksForm || (InText && C.Scope == ksNotInText) || (C.Enabled && !C.Enabled())) continue;
        C.Action();
        return true;
    }
    return false;
}

void TCommands::KeysWindow(bool& Open) const {
    if (!Open) return;
    // Over the inspector, not the form: the form area takes the clicks over it.
    ImGui::SetNextWindowPos(ImVec2(910, 120), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(360, 0), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Keys", &Open) && ImGui::BeginTable("Keys", 2, ImGuiTableFlags_RowBg)) {
        for (const TCommand& C : FCommands) {
            if (C.Keys.Empty()) continue;
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::TextUnformatted(C.Keys.Text().c_str());
            ImGui::TableSetColumnIndex(1);
            ImGui::TextUnformatted(C.Path.c_str());
        }
        ImGui::EndTable();
        // What the mouse does, which no command says.
        ImGui::Separator();
        ImGui::TextUnformatted("Ctrl+wheel: zoom about the pointer\nWheel, Shift+wheel: scroll down, across\n"
                               "Space+drag, middle drag: move the view\nDrag from a state's port, Ctrl+drag from a state: wire");
    }
    // ImGui wants End even when Begin returned false, but EndTable only after a BeginTable that
    // returned true.
    ImGui::End();
}

} // namespace designer
