#include <imgui.h>

#include <cstdio>

#include "FormHost.h"
#include "Panels.h"
#include "Simulation.h"

namespace designer {

using namespace platform;

void TDialogs::OpenFile(std::string Path) {
    FOpenPath = std::move(Path);
    if (FSession.Dirty())
        FDialog = dlgAskOpenFile;
    else
        Guarded(FSession, [&] { FSession.Open(FOpenPath); });
}

void TDialogs::Draw() {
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
                Guarded(FSession, [&] { FSession.Save(FSession.FileName().empty() ? "untitled.dfm" : FSession.FileName()); });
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
            Guarded(FSession, [&] { FSession.ShowCoverage(statmach::TCoverage::Load(P)); });
            FHost.Invalidate();
        });
        return;
    case dlgSaveCoverage:
        AskPath("Save coverage", [&](const std::string& P) {
            Guarded(FSession, [&] {
                const statmach::TCoverage* C =
                    FSession.Simulation() ? &FSession.Simulation()->Coverage() : FSession.ShownCoverage();
                if (C) C->Save(P);
            });
        });
        return;
    case dlgReplay:
        AskPath("Replay trace", [&](const std::string& P) {
            Guarded(FSession, [&] { FSession.OpenReplay(P); });
            FHost.Invalidate();
        });
        return;
    case dlgOpen: AskPath("Open", [&](const std::string& P) { Guarded(FSession, [&] { FSession.Open(P); }); }); return;
    case dlgSaveAs: AskPath("Save As", [&](const std::string& P) { Guarded(FSession, [&] { FSession.Save(P); }); }); return;
    case dlgAskNew: Ask("New form", [&] { FSession.New(); }); return;
    case dlgAskOpen: Ask("Open another form", [&] { FDialog = dlgOpen; FDialogOpened = false; }); return;
    case dlgAskQuit: Ask("Quit", [&] { FQuit(); }); return;
    case dlgAskRun: {
        if (!FDialogOpened) ImGui::OpenPopup("Run");
        FDialogOpened = true;
        if (ImGui::BeginPopupModal("Run", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
            const size_t Errors = FSession.ProblemCount(statmach::psError);
            ImGui::Text("The diagram has %zu error%s. Run anyway?", Errors, Errors == 1 ? "" : "s");
            if (ImGui::Button("Run") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter))) {
                FDialog = dlgNone;
                FSession.Note("warning\t" + std::to_string(Errors) + (Errors == 1 ? " error" : " errors"));
                Guarded(FSession, [&] { FSession.Run(); });
            }
            ImGui::SameLine();
            if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) FDialog = dlgNone;
            if (FDialog == dlgNone) ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
        return;
    }
    case dlgAskOpenFile: Ask("Open another form", [&] { Guarded(FSession, [&] { FSession.Open(FOpenPath); }); }); return;
    }
}

} // namespace designer
