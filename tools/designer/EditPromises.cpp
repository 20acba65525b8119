#include "EditPromises.h"

#include <optional>
#include <ostream>
#include <sstream>
#include <unordered_set>

#include "platform/Application.h"
#include "platform/Controls/Placeholder.h"
#include "platform/Reflection.h"
#include "platform/Stream/File.h"
#include "platform/Stream/Filer.h"
#include "statmach/Statmach.h"

namespace designer {

using namespace platform;

namespace {

// Where two streams first differ, with a little of each around it.
std::string FirstDifference(const std::string& Want, const std::string& Got) {
    size_t At = 0;
    while (At < Want.size() && At < Got.size() && Want[At] == Got[At]) ++At;
    size_t From = At > 60 ? At - 60 : 0;
    return "at character " + std::to_string(At) + ": expected \"" + Want.substr(From, 120) + "\", got \"" +
           Got.substr(From, 120) + "\"";
}

// Reads Data into a form of its own at design time and writes it again.
std::string ReadBack(const std::string& Data, bool Binary) {
    auto* Form = new TForm(nullptr);  // owned by nothing: its name clashes with no other form's
    std::string Again;
    try {
        Form->SetDesigning(true);
        TStoredForm Stored = DesignReadContext();
        ReadComponentFromData(Form, Data, &Stored);
        Again = Binary ? WriteComponentToBinary(Form, &Stored) : WriteComponentToText(Form, &Stored);
    } catch (const Exception& E) {
        Again = "(read back refused: " + E.Message() + ")";
    }
    TObject::Free(Form);
    return Again;
}

} // namespace

TEditCheck::TEditCheck(TSession& Session)
    : FSession(Session), FOpened(Stream()), FAtRest(FOpened), FNewest(FOpened), FChangesAtRest(Session.Changes()) {}

std::string TEditCheck::Stream() const { return WriteComponentToText(FSession.Form(), &FSession.Designer().Stored()); }

bool TEditCheck::Busy() const {
    if (FSession.Designer().Dragging()) return true;
    TForm* Form = FSession.Form();
    for (int32_t I = 0; I < Form->ComponentCount(); ++I)
        if (auto* M = dynamic_cast<statmach::TStateMachine*>(Form->Components(I)); M && M->DragConnector()) return true;
    return false;
}

std::string TEditCheck::CheckReferences() const {
    TForm* Form = FSession.Form();
    std::unordered_set<const TComponent*> Live{Form};
    for (int32_t I = 0; I < Form->ComponentCount(); ++I) Live.insert(Form->Components(I));
    for (const TComponent* C : FSession.Designer().Selection())
        if (!Live.count(C)) return "the selection holds a component that is gone";
    for (const TComponent* C : Live) {
        auto* Object = const_cast<TComponent*>(C);
        for (const auto& P : C->ClassType().Properties()) {
            if (P->Kind != pkComponent || !P->GetRef) continue;
            if (TComponent* Ref = P->GetRef(Object); Ref && !Live.count(Ref))
                return C->Name() + "." + P->Name + " points at a component that is gone";
        }
        if (auto* S = dynamic_cast<const statmach::TStateControl*>(C))
            for (int32_t K = 0; K < S->ConnectorCount(); ++K) {
                const statmach::TStateConnector* Line = S->Connectors(K);
                if ((Line->Source() && !Live.count(Line->Source())) || (Line->Target() && !Live.count(Line->Target())))
                    return C->Name() + "'s connector " + std::to_string(K) + " ends at a component that is gone";
            }
    }
    return {};
}

std::string TEditCheck::Step(const TAction& Action, std::ostream* Said, size_t Position) {
    std::ostringstream Quiet;
    const size_t Told = FSession.Changes();
    // A refusal is no broken promise (the fuzzer's actions are refused all
    // the time): it is counted aside and said where the caller wants it.
    int Status = Play(FSession, {Action}, Quiet, &FRefusals, Position);
    if (Status == 1) return "'" + Action.Text + "' failed: " + Quiet.str();
    if (Status == 2) ++FMissing;
    if (Said) *Said << Quiet.str();

    // A step told with nothing after it to redo is the newest one.
    if (FSession.Changes() != Told && !FSession.Designer().CanRedo()) FNewest = Stream();
    if (std::string Broken = CheckReferences(); !Broken.empty()) return Broken;
    if (Busy()) return {};
    // At rest: what changed since the last rest was told as a change.
    std::string Now = Stream();
    if (FSession.Changes() == FChangesAtRest && Now != FAtRest)
        return "the form changed without a change being told " + FirstDifference(FAtRest, Now);
    FAtRest = std::move(Now);
    FChangesAtRest = FSession.Changes();
    return {};
}

std::string TEditCheck::Finish() {
    if (Busy()) {
        TAction Release;
        Release.Verb = "release";
        Release.Args = {FSession.Form()->Name(), "0", "0"};
        Release.Text = "release:" + FSession.Form()->Name() + ":0:0";
        if (std::string Broken = Step(Release); !Broken.empty()) return Broken;
    }
    TFormDesigner& Designer = FSession.Designer();
    for (int Guard = 0; Designer.CanUndo() && Guard < 100000; ++Guard) {
        Designer.Undo();
        Application->ProcessMessages();
        if (std::string Broken = CheckReferences(); !Broken.empty()) return "while undoing: " + Broken;
    }
    if (std::string Now = Stream(); Now != FOpened)
        return "undoing every step did not give back the form as opened " + FirstDifference(FOpened, Now);
    for (int Guard = 0; Designer.CanRedo() && Guard < 100000; ++Guard) {
        Designer.Redo();
        Application->ProcessMessages();
        if (std::string Broken = CheckReferences(); !Broken.empty()) return "while redoing: " + Broken;
    }
    if (std::string Now = Stream(); Now != FNewest)
        return "redoing every step did not give back the form of the newest step " + FirstDifference(FNewest, Now);
    for (bool Binary : {false, true}) {
        TForm* Form = FSession.Form();
        const TStoredForm* Stored = &FSession.Designer().Stored();
        std::string Saved = Binary ? WriteComponentToBinary(Form, Stored) : WriteComponentToText(Form, Stored);
        if (std::string Again = ReadBack(Saved, Binary); Again != Saved)
            return std::string(Binary ? "the binary form" : "the text form") + " read back differs " +
                   FirstDifference(Saved, Again);
    }
    return {};
}

namespace {
int PlayCheckedSteps(TSession& Session, const std::vector<TAction>& Actions, std::ostream& Errors) {
    std::optional<TEditCheck> Check(std::in_place, Session);
    size_t Refused = 0;  // by the checks of forms opened before this one
    for (size_t I = 0; I < Actions.size(); ++I) {
        if (Actions[I].Verb == "close") break;
        if (Actions[I].Verb == "open") {
            // Another form: its history starts again, and so do the checks.
            if (int Status = Play(Session, {Actions[I]}, Errors, nullptr, I + 1); Status != 0) return Status;
            Refused += Check->Refusals();
            Check.emplace(Session);
            continue;
        }
        const size_t Missing = Check->Missing();
        std::string Broken = Check->Step(Actions[I], &Errors, I + 1);
        if (Broken.rfind("'", 0) == 0) {
            Errors << "statmach-designer: " << Broken << "\n";
            return 1;
        }
        if (!Broken.empty()) {
            Errors << "statmach-designer: check: after action " << I + 1 << " (" << Actions[I].Text << "): " << Broken
                   << "\n";
            return 3;
        }
        if (Check->Missing() != Missing) return 2;  // said; the script ends there, as without the checks
    }
    if (std::string Broken = Check->Finish(); !Broken.empty()) {
        Errors << "statmach-designer: check: at the end: " << Broken << "\n";
        return 3;
    }
    // Every promise held; what was refused was said, and counts as it does
    // without the checks.
    return Refused + Check->Refusals() ? 1 : 0;
}
} // namespace

// A form the checks cannot write (a value no form file can hold, as a NaN
// read from a binary form) cannot be checked: said, not an abort.
int PlayChecked(TSession& Session, const std::vector<TAction>& Actions, std::ostream& Errors) {
    try {
        return PlayCheckedSteps(Session, Actions, Errors);
    } catch (const Exception& E) {
        Errors << "statmach-designer: check: the form cannot be checked: " << Excerpt(E.Message(), 200) << "\n";
        return 1;
    }
}

} // namespace designer
