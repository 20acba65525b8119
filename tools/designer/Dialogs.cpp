/*
 * Shows the window's modal dialogs one at a time. FDialog says which is wanted and FDialogOpened
 * whether its ImGui popup was opened, and both last from frame to frame until the user answers.
 * Draw puts a pending message first, then takes an offer from the session if no dialog is up, then
 * draws the dialog chosen. Ask (unsaved changes) and AskPath (a file name) share their work among
 * several dialogs and call Then once the answer is settled, which may itself choose the next
 * dialog.
 */
#include <imgui.h>

#include <cstdio>

#include "FileKinds.h"
#include "FormHost.h"
#include "Panels.h"
#include "RunSource.h"

namespace designer {

using namespace platform;

namespace {

// The form's own file when it is one (a live view or a replay goes by a name that is no file).
std::string FormFileOf(const TSession& Session) { return IsFormFile(Session.FileName()) ? Session.FileName() : std::string(); }

// What a file dialog for Kind offers first: the form file's name with the
// kind's extension (the form's own name while it has no file); for opening,
// only when such a file is there, and for a recording, else the one the live
// view wrote last.
std::string Offered(const TSession& Session, TFileKind Kind, bool Saving) {
    const std::string Form = FormFileOf(Session);
    const std::string Name = Session.Form()->Name();
    // With no file of its own, a form to be saved gets a name made from the form's; one to be
    // opened gets an empty field.
    if (Kind == fkForm) return Form.empty() && Saving ? ProposedPath("", fkForm, Name) : Form;
    // True only for a file that exists and whose kind was recognised as the one wanted.
    auto There = [Kind](const std::string& Path) {
        TFileKind Is;
        bool Known = false;
        return !Path.empty() && FileThere(Path, Is, Known) && Known && Is == Kind;
    };
    const std::string Path = ProposedPath(Form, Kind, Name);
    // A save is offered this name whether or not the file exists; AskPath asks before replacing
    // it.
    if (Saving) return Path;
    if (There(Path)) return Path;
    if (Kind == fkRecording && There(Session.LastRecording())) return Session.LastRecording();
    return {};
}

// A key that answers the question shown: pressed while it was up, not the
// key that brought it up (a Return that committed a rename, say, must not
// also answer what the rename asks next).
bool Answered(ImGuiKey Key) { return !ImGui::IsWindowAppearing() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(Key), false); }

} // namespace

void TDialogs::OpenFile(std::string Path) {
    // Kept in a member because the question about unsaved changes takes several frames, and
    // dlgAskOpenFile opens this path at its end.
    FOpenPath = std::move(Path);
    if (FSession.Dirty())
        FDialog = dlgAskOpenFile;
    else
        Guarded(FSession, [&] {
            // The note comes after Open, so a form that failed to open is not reported as opened.
            FSession.Open(FOpenPath);
            FSession.Note("opened\t" + FOpenPath);
        });
}

void TDialogs::Draw() {
    // While a message stands Draw returns early, so no offer is taken and no other dialog is drawn
    // until it is dismissed.
    if (!FMessage.empty()) {
        ImGui::OpenPopup("Message");
        if (ImGui::BeginPopupModal("Message", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
            ImGui::TextUnformatted(FMessage.c_str());
            if (ImGui::Button("OK") || Answered(ImGuiKey_Enter)) {
                FMessage.clear();
                ImGui::CloseCurrentPopup();
            }
            ImGui::EndPopup();
        }
        return;
    }
    auto Ask = [&](const char* Title, const std::function<void()>& Then) {
        // The popup is opened on the dialog's first frame only. After that ImGui keeps it open
        // until CloseCurrentPopup.
        if (!FDialogOpened) ImGui::OpenPopup(Title);
        FDialogOpened = true;
        if (ImGui::BeginPopupModal(Title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
            ImGui::Text("%s has unsaved changes. Save them first?", FSession.FileName().empty() ? "The form" : FSession.FileName().c_str());
            if (ImGui::Button("Save")) {
                if (FormFileOf(FSession).empty()) {
                    // No file of its own yet (a new form, a live view's or a
                    // replay's): named first, as Save names it; what was
                    // asked for is then asked again.
                    FDialog = dlgSaveAs;
                    // Cleared because the next dialog follows without a frame of dlgNone between;
                    // left set, Save As would never open its popup.
                    FDialogOpened = false;
                } else {
                    Guarded(FSession, [&] { FSession.Save(FSession.FileName()); });
                    // Not saved (said on the status line): nothing is thrown away.
                    FDialog = dlgNone;
                    // Dirty tells whether the save went through; if it did not, the new form, the
                    // open or the quit asked for is dropped and the changes stay.
                    if (!FSession.Dirty()) Then();
                }
            }
            ImGui::SameLine();
            if (ImGui::Button("Discard")) {
                // Set before Then, not after: Then may choose the next dialog, as dlgAskNew goes
                // on to dlgNewForm, and this would overwrite it.
                FDialog = dlgNone;
                Then();
            }
            ImGui::SameLine();
            if (ImGui::Button("Cancel")) FDialog = dlgNone;
            if (FDialog == dlgNone || FDialog == dlgSaveAs) ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
    };
    // A file's name for Kind. A save refuses a name that holds another kind
    // of file and asks before it replaces one; an open refuses a name that
    // holds another kind.
    auto AskPath = [&](const char* Title, TFileKind Kind, bool Saving, const std::function<void(const std::string&)>& Then) {
        if (!FDialogOpened) {
            ImGui::OpenPopup(Title);
            // Worked out only when the dialog opens, so later frames do not overwrite what the
            // user types.
            FPathInput = Offered(FSession, Kind, Saving);
            FPathError.clear();
        }
        FDialogOpened = true;
        if (ImGui::BeginPopupModal(Title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
            char Buf[1024];
            // ImGui edits a plain buffer, so the name is copied in and back each frame. A path
            // longer than 1023 bytes is cut.
            std::snprintf(Buf, sizeof Buf, "%s", FPathInput.c_str());
            ImGui::SetNextItemWidth(480);
            if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
            bool Enter = ImGui::InputText("File", Buf, sizeof Buf, ImGuiInputTextFlags_EnterReturnsTrue);
            // An error belongs to the name it was given for, so the first edit takes it away.
            if (FPathInput != Buf) FPathError.clear();
            FPathInput = Buf;
            if (!FPathError.empty()) ImGui::TextColored(ImVec4(0.75f, 0.1f, 0.1f, 1), "%s", FPathError.c_str());
            // Return is OK and Escape is Cancel wherever the keys are (the
            // name field lets go of them on Escape).
            const bool Keyed = !ImGui::IsAnyItemActive() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
            if (ImGui::Button("OK") || Enter || Keyed) {
                const std::string Path = FPathInput;
                TFileKind There = Kind;
                bool Known = false;
                const bool Exists = FileThere(Path, There, Known);
                // The order of the tests matters. A file of another known kind is refused both
                // ways, before the replace question can come up. A file of no known kind cannot be
                // opened, yet may be replaced by a save. Saving under the form's own name also
                // asks, since that file exists. What is left is a save to a new name or an open of
                // a file of the right kind.
                if (Path.empty()) {
                    FPathError = "no file named";
                } else if (Exists && Known && There != Kind) {
                    FPathError = Path + " holds " + std::string(KindName(There)) + ", not " + KindName(Kind);
                } else if (!Saving && Exists && !Known) {
                    FPathError = Path + " is not " + std::string(KindName(Kind));
                } else if (Saving && Exists) {
                    FReplacePath = Path;
                    // This copy is called in a later frame, after this Draw has returned, so a
                    // Then given for a save must not refer to Draw's locals. Those below reach
                    // only members, through this.
                    FReplaceThen = Then;
                    FDialog = dlgAskReplace;
                } else if (!Saving && !Exists) {
                    FPathError = Path + " is not there";
                } else {
                    FDialog = dlgNone;
                    Then(Path);
                }
                // A refusal leaves FDialog as it was, so the dialog stays up with the name as
                // typed.
                if (!FPathError.empty()) FSession.Note("refused\t" + FPathError);
            }
            ImGui::SameLine();
            if (ImGui::Button("Cancel") || (!ImGui::IsAnyItemActive() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))))
                FDialog = dlgNone;
            if (FDialog == dlgNone || FDialog == dlgAskReplace) {
                ImGui::CloseCurrentPopup();
                // Lets dlgAskReplace, or a dialog that Then chose, open its own popup on the next
                // frame.
                FDialogOpened = false;
            }
            ImGui::EndPopup();
        }
    };
    // An offer made while a dialog is up waits in the session. The class offer goes first: it sets
    // FDialog, so a sub-diagram offer has to wait for a later frame.
    if (FDialog == dlgNone)
        if (std::string Offer = FSession.TakeClassOffer(); !Offer.empty()) {
            FClassOffer = std::move(Offer);
            FDialog = dlgClassOffer;
            // The dialog just closed may have left this set, since its last frame was the one
            // before.
            FDialogOpened = false;
        }
    if (FDialog == dlgNone)
        if (std::string Offer = FSession.TakeSubdiagramOffer(); !Offer.empty()) {
            FSubdiagramFor = std::move(Offer);
            FDialog = dlgSubdiagram;
            FDialogOpened = false;
        }
    switch (FDialog) {
    // This is where a dialog that ended with dlgNone gets its flag cleared; code that goes
    // straight from one dialog to another must clear it itself.
    case dlgNone: FDialogOpened = false; return;
    case dlgOpenCoverage:
        AskPath("Open coverage", fkCoverage, false, [&](const std::string& P) {
            Guarded(FSession, [&] { FSession.ShowCoverage(statmach::TCoverage::Load(P)); });
            // Outside Guarded's function, so the form is repainted whether or not the file could
            // be read.
            FHost.Invalidate();
        });
        return;
    case dlgSaveCoverage:
        AskPath("Save coverage", fkCoverage, true, [&](const std::string& P) {
            Guarded(FSession, [&] {
                const statmach::TCoverage* C =
                    FSession.RunSource() ? &FSession.RunSource()->Coverage() : FSession.ShownCoverage();
                // The coverage of a run comes before one that is merely shown; with neither,
                // nothing is written or noted.
                if (C) {
                    CheckSaveTarget(P, fkCoverage);
                    C->Save(P);
                    FSession.Note("saved\tcoverage\t" + P);
                }
            });
        });
        return;
    case dlgCompare:
        AskPath("Compare with", fkForm, false, [&](const std::string& P) {
            Guarded(FSession, [&] { FSession.Compare(P); });
            FHost.Invalidate();
        });
        return;
    case dlgReplay:
        AskPath("Replay trace", fkRecording, false, [&](const std::string& P) {
            Guarded(FSession, [&] { FSession.OpenReplay(P); });
            FHost.Invalidate();
        });
        return;
    case dlgOpen: AskPath("Open", fkForm, false, [&](const std::string& P) { Guarded(FSession, [&] { FSession.Open(P); }); }); return;
    case dlgSaveAs: AskPath("Save As", fkForm, true, [&](const std::string& P) { Guarded(FSession, [&] { FSession.Save(P); }); }); return;
    // Reached at once by Discard, or by Save when the form has a file and the save went through.
    case dlgAskNew: Ask("New form", [&] { FDialog = dlgNewForm; FDialogOpened = false; }); return;
    case dlgNewForm: {
        // A designed form has a class of its own: T and the form's name, unless the user says otherwise.
        if (!FDialogOpened) {
            ImGui::OpenPopup("New form's class");
            // The input and error fields are shared with AskPath, so they are set anew here, or
            // the last file name would show as the class.
            FPathInput = "TForm1";
            FPathError.clear();
        }
        FDialogOpened = true;
        if (ImGui::BeginPopupModal("New form's class", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
            char Buf[256];
            std::snprintf(Buf, sizeof Buf, "%s", FPathInput.c_str());
            ImGui::TextUnformatted("The class statmach-formc derives your program's form from:");
            ImGui::SetNextItemWidth(320);
            if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
            const bool Enter = ImGui::InputText("Class", Buf, sizeof Buf, ImGuiInputTextFlags_EnterReturnsTrue);
            FPathInput = Buf;
            if (!FPathError.empty()) ImGui::TextColored(ImVec4(0.75f, 0.1f, 0.1f, 1), "%s", FPathError.c_str());
            if (ImGui::Button("OK") || Enter) {
                // Caught here and not left to Guarded, so the reason shows under the field. A New
                // that raises skips the two lines after it, which keeps the dialog up for another
                // try.
                try {
                    FSession.New(FPathInput);
                    FDialog = dlgNone;
                    FHost.Invalidate();
                } catch (const Exception& E) {
                    FPathError = E.Message();
                }
            }
            ImGui::SameLine();
            if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) FDialog = dlgNone;
            if (FDialog == dlgNone) ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
        return;
    }
    case dlgSubdiagram: {
        // Read before the flag is set, as the clearing of FButtonNoted further down needs it too.
        const bool First = !FDialogOpened;
        if (First) ImGui::OpenPopup("Sub-diagram");
        FDialogOpened = true;
        if (ImGui::BeginPopupModal("Sub-diagram", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
            ImGui::Text("%s runs another machine of the form as its sub-diagram.", FSubdiagramFor.c_str());
            ImGui::TextDisabled("Or choose one later: its Submachine in the inspector.");
            if (ImGui::Button("New sub-diagram") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter))) {
                FDialog = dlgNone;
                Guarded(FSession, [&] { FSession.NewSubdiagram(FSubdiagramFor); });
            }
            // Where the button is (once the popup has its place), for scripts that drive the real window.
            const ImVec2 Min = ImGui::GetItemRectMin(), Max = ImGui::GetItemRectMax();
            // The rectangle is that of the last item drawn, so no other item may come between the
            // button and its reading. The note gives the middle: edges at 100 and 220 give 160.
            const std::string Place = "button\tNew sub-diagram\t" + std::to_string(static_cast<int>((Min.x + Max.x) / 2)) +
                                      "\t" + std::to_string(static_cast<int>((Min.y + Max.y) / 2));
            // Forgets the place at each new showing, so it is noted again even if the button has
            // not moved; within one showing only a move is noted.
            if (First) FButtonNoted.clear();
            if (Place != FButtonNoted && !ImGui::IsWindowAppearing()) FSession.Note(FButtonNoted = Place);
            ImGui::SameLine();
            if (ImGui::Button("Later") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) FDialog = dlgNone;
            if (FDialog == dlgNone) ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
        return;
    }
    case dlgClassOffer: {
        if (!FDialogOpened) ImGui::OpenPopup("The form's class");
        FDialogOpened = true;
        if (ImGui::BeginPopupModal("The form's class", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
            ImGui::Text("Rename the form's class %s to %s too?", FSession.FormClass().c_str(), FClassOffer.c_str());
            if (ImGui::Button("Rename the class") || Answered(ImGuiKey_Enter)) {
                FDialog = dlgNone;
                // FClassOffer holds the new name, as the offer was taken out of the session when
                // the dialog was chosen.
                Guarded(FSession, [&] { FSession.SetFormClass(FClassOffer); });
            }
            ImGui::SameLine();
            if (ImGui::Button("Keep it") || Answered(ImGuiKey_Escape)) FDialog = dlgNone;
            if (FDialog == dlgNone) ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
        return;
    }
    case dlgAskReplace: {
        if (!FDialogOpened) ImGui::OpenPopup("Replace file");
        FDialogOpened = true;
        if (ImGui::BeginPopupModal("Replace file", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
            ImGui::Text("%s is there already. Replace it?", FReplacePath.c_str());
            if (ImGui::Button("Replace")) {
                FDialog = dlgNone;
                // Taken out of the member before the call, so a Then that led to another replace
                // question would not overwrite the function it is running in.
                const auto Then = std::move(FReplaceThen);
                Then(FReplacePath);
            }
            ImGui::SameLine();
            // Cancel ends the whole save; it does not go back to the name field.
            if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) FDialog = dlgNone;
            if (FDialog == dlgNone) ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
        return;
    }
    case dlgAskOpen: Ask("Open another form", [&] { FDialog = dlgOpen; FDialogOpened = false; }); return;
    case dlgAskQuit: Ask("Quit", [&] { FQuit(); }); return;
    case dlgAskRun: {
        if (!FDialogOpened) ImGui::OpenPopup("Run");
        FDialogOpened = true;
        if (ImGui::BeginPopupModal("Run", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
            // Counted on each frame, so the question and the note below give the number as it
            // stands: "1 error", "2 errors".
            const size_t Errors = FSession.ProblemCount(statmach::psError);
            ImGui::Text("The diagram has %zu error%s. Run anyway?", Errors, Errors == 1 ? "" : "s");
            if (ImGui::Button("Run") || Answered(ImGuiKey_Enter)) {
                FDialog = dlgNone;
                // Noted before the run starts, so the warning stands ahead of what the run itself
                // notes.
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
    // Unlike dlgAskOpen this asks for no name: the path was given to OpenFile and is opened as
    // soon as the changes are settled.
    case dlgAskOpenFile: Ask("Open another form", [&] { Guarded(FSession, [&] { FSession.Open(FOpenPath); }); }); return;
    }
}

} // namespace designer
