/*
 * Tracks which state machine's page is shown, as a path of crumbs, each a sub-state's name and the
 * name of the machine it runs. The path holds names, not pointers, and is looked up afresh in
 * whichever form is shown, designed or running. The session's navigation methods work out a new
 * path and hand it to GoTo, which stores and traces it; FollowRun does the same from the running
 * machine's current states. NewSubdiagram also edits the designed form before it opens the new
 * level.
 */
#include "Levels.h"

#include <algorithm>
#include <set>

#include "RunSource.h"
#include "Session.h"
#include "Simulation.h"
#include "platform/Controls/Form.h"
#include "platform/Encoding.h"
#include "platform/Stream/File.h"
#include "platform/Stream/Filer.h"
#include "platform/Stream/FormData.h"

namespace designer {

using namespace platform;
using statmach::TStateControl;
using statmach::TStateMachine;

TStateMachine* MachineNamed(TComponent* Form, const std::string& Name) {
    return Form && !Name.empty() ? dynamic_cast<TStateMachine*>(Form->FindComponent(Name)) : nullptr;
}

// When several sub-states run the same machine, the first in component order is taken.
TStateControl* RunnerOf(TComponent* Form, const TStateMachine* Machine) {
    if (!Form || !Machine) return nullptr;
    for (int32_t I = 0; I < Form->ComponentCount(); ++I)
        if (auto* S = dynamic_cast<TStateControl*>(Form->Components(I)); S && S->SubMachine() == Machine) return S;
    return nullptr;
}

bool HasSubdiagrams(TComponent* Form) {
    if (!Form) return false;
    for (int32_t I = 0; I < Form->ComponentCount(); ++I)
        if (auto* S = dynamic_cast<TStateControl*>(Form->Components(I)); S && S->SubMachine()) return true;
    return false;
}

// A machine is its own holder, a state's is the machine it is on, and anything else has none.
TStateMachine* HolderOf(TComponent* C) {
    if (auto* M = dynamic_cast<TStateMachine*>(C)) return M;
    if (auto* S = dynamic_cast<TStateControl*>(C)) return S->StateMachine();
    return nullptr;
}

// Climbs from Machine to the sub-state running it, then to the machine that sub-state is on,
// putting each crumb in front. If A on Main runs M1 and B on M1 runs M2, the way to M2 is {A, M1},
// {B, M2}. Main has no runner, so it gets no crumb; an empty way means nothing runs Machine.
std::vector<TCrumb> WayTo(TComponent* Form, const TStateMachine* Machine) {
    std::vector<TCrumb> Way;
    std::set<const TStateMachine*> Seen;
    // Seen ends the climb when machines run each other in a circle.
    for (const TStateMachine* M = Machine; M && Seen.insert(M).second;) {
        TStateControl* Runner = RunnerOf(Form, M);
        if (!Runner) break;
        Way.insert(Way.begin(), TCrumb{Runner->Name(), M->Name()});
        M = Runner->StateMachine();
    }
    return Way;
}

// Goes the other way from WayTo: down from Top through each machine's current state, so it gives
// the levels the run is in now. Top itself gets no crumb.
std::vector<TCrumb> RunWay(TStateMachine* Top) {
    std::vector<TCrumb> Way;
    std::set<const TStateMachine*> Seen;
    for (TStateMachine* M = Top; M && Seen.insert(M).second;) {
        TStateControl* S = M->State();
        TStateMachine* Sub = S ? S->SubMachine() : nullptr;
        // A sub-machine with no current state is not entered, so the way ends above it.
        if (!Sub || !Sub->State()) break;
        Way.push_back({S->Name(), Sub->Name()});
        M = Sub;
    }
    return Way;
}

// Counts the leading crumbs whose machine Form has. The first missing one ends the count even if
// later ones exist: with the second of three gone, the result is 1. Via is not checked.
size_t TLevels::Resolved(TComponent* Form) const {
    size_t N = 0;
    while (N < FPath.size() && MachineNamed(Form, FPath[N].Machine)) ++N;
    return N;
}

// Drops the unresolved tail for good, where Page and Labels merely pass over it. True when
// something was dropped.
bool TLevels::Prune(TComponent* Form) {
    const size_t N = Resolved(Form);
    if (N == FPath.size()) return false;
    FPath.resize(N);
    return true;
}

TStateMachine* TLevels::Page(TComponent* Form) const {
    const size_t N = Resolved(Form);
    return N == 0 ? nullptr : MachineNamed(Form, FPath[N - 1].Machine);
}

std::vector<std::string> TLevels::Labels(TComponent* Form) const {
    std::vector<std::string> Out{Form ? Form->Name() : std::string()};
    for (size_t I = 0, N = Resolved(Form); I < N; ++I) Out.push_back(FPath[I].Label());
    return Out;
}

// Without this, Resolved would stop at the old name and the page would fall back to a level above.
// A renamed component may be a sub-state or a machine, so both names are compared.
void TLevels::Renamed(const std::string& Old, const std::string& New) {
    for (TCrumb& C : FPath) {
        if (SameText(C.Via, Old)) C.Via = New;
        if (SameText(C.Machine, Old)) C.Machine = New;
    }
}

} // namespace designer

// ---------------------------------------------------------------- the session's levels

namespace designer {

TCustomForm* TSession::Shown() const { return FRun ? static_cast<TCustomForm*>(FRun->Form()) : FForm; }

std::vector<TCrumb> TSession::Levels() const {
    std::vector<TCrumb> Out = FLevels.Path();
    Out.resize(FLevels.Resolved(Shown()));
    return Out;
}

std::string TSession::Breadcrumb() const {
    std::string Out;
    for (const std::string& L : FLevels.Labels(Shown())) Out += (Out.empty() ? "" : " > ") + L;
    return Out;
}

TStateMachine* TSession::Page() const { return FLevels.Page(Shown()); }

// In form coordinates. The machine's Left and Top are relative to its parent, hence ClientToForm.
// With no page, or a machine without a parent, it is the form's whole client area.
TRect TSession::PageRect() const {
    TCustomForm* F = Shown();
    if (TStateMachine* M = Page(); M && M->Parent()) {
        const TPoint O = M->Parent()->ClientToForm({M->Left(), M->Top()});
        return {O.X, O.Y, O.X + M->Width(), O.Y + M->Height()};
    }
    return {0, 0, F->ClientWidth(), F->ClientHeight()};
}

void TSession::GoTo(std::vector<TCrumb> Path) {
    // Compared with the resolved levels, so going to where the view already is leaves no trace
    // line.
    if (Path == Levels()) return;
    FLevels.SetPath(std::move(Path));
    TraceLevel();
}

void TSession::TraceLevel() {
    std::string Line = "level";
    for (const std::string& L : FLevels.Labels(Shown())) Line += "\t" + L;
    Trace(Line);
}

void TSession::OpenLevel(const std::string& Name) {
    TCustomForm* F = Shown();
    TComponent* C = F->FindComponent(Name);
    if (auto* S = dynamic_cast<TStateControl*>(C)) {
        if (!S->Kind().Traits.Contains(statmach::stRunsMachine))
            throw Exception(S->Name() + " is a state that runs no sub-diagram");
        TStateMachine* Sub = S->SubMachine();
        if (!Sub) throw Exception(S->Name() + " runs no machine yet: set its Submachine, or make it a new sub-diagram");
        // Below the page shown when the sub-state is on it; else by the way to its machine.
        std::vector<TCrumb> Way = S->StateMachine() && Page() == S->StateMachine() ? Levels() : WayTo(F, S->StateMachine());
        Way.push_back({S->Name(), Sub->Name()});
        GoTo(std::move(Way));
        return;
    }
    if (auto* M = dynamic_cast<TStateMachine*>(C)) {
        // Keeps the current path, which may have come through another runner than the one WayTo
        // would find.
        if (M == Page()) return;
        std::vector<TCrumb> Way = WayTo(F, M);
        // A machine nothing runs still gets a page, by a single crumb with an empty Via.
        if (Way.empty()) Way.push_back({"", M->Name()});
        GoTo(std::move(Way));
        return;
    }
    throw Exception("there is no sub-state or machine " + Excerpt(Name));
}

bool TSession::OpenAt(TPoint P) {
    auto* S = dynamic_cast<TStateControl*>(Shown()->ControlAtFormPos(P, true));
    // Checked here so that a sub-state without a machine gives false rather than the exception
    // OpenLevel raises.
    if (!S || !S->SubMachine()) return false;
    OpenLevel(S->Name());
    return true;
}

// Depth is how many crumbs to keep: 0 is the form's page, and with two levels open 1 closes the
// inner one. A depth at or past the current one changes nothing.
void TSession::LevelUp(size_t Depth) {
    std::vector<TCrumb> Way = Levels();
    if (Depth >= Way.size()) return;
    Way.resize(Depth);
    GoTo(std::move(Way));
}

void TSession::ShowLevelOf(TComponent* C) {
    TCustomForm* F = Shown();
    TStateMachine* Holder = HolderOf(C);
    // Looked up by name in the shown form, since C may belong to the designed form while a run is
    // shown.
    TStateMachine* M = Holder ? MachineNamed(F, Holder->Name()) : nullptr;
    TStateMachine* Now = Page();
    if (M && M == Now) return;
    std::vector<TCrumb> Way = WayTo(F, M);
    // A machine no sub-state runs, and whatever is no state, shows on the form's page.
    if (Way.empty() && !Now) return;
    GoTo(std::move(Way));
}

void TSession::NewSubdiagram(const std::string& Name) {
    if (FRun) throw Exception("Run mode edits nothing (design first)");
    auto* S = dynamic_cast<TStateControl*>(FForm->FindComponent(Name));
    if (!S || !S->Kind().Traits.Contains(statmach::stRunsMachine))
        throw Exception("there is no sub-state " + Excerpt(Name) + " to make a sub-diagram for");
    if (S->SubMachine()) throw Exception(S->Name() + " runs " + S->SubMachine()->Name() + " already");
    const std::string Base = S->Name() + "Diagram";
    std::string MachineName = Base;
    // If "Step1Diagram" is taken, "Step1Diagram2" is tried next, then 3 and so on. The form's own
    // name counts as taken.
    for (int I = 2; FForm->FindComponent(MachineName) || SameText(MachineName, FForm->Name()); ++I)
        MachineName = Base + std::to_string(I);
    // As large as the machine the sub-state is on, below everything the form holds.
    TStateMachine* Holder = S->StateMachine();
    const int32_t W = std::max(Holder ? Holder->Width() : 280, 160), H = std::max(Holder ? Holder->Height() : 250, 120);
    // Left is relative to the parent, so the holder's is used just when it sits directly on the
    // form.
    const int32_t Left = Holder && Holder->Parent() == FForm ? Holder->Left() : 0;
    int32_t Bottom = 0;
    for (int32_t I = 0; I < FForm->ControlCount(); ++I) Bottom = std::max(Bottom, FForm->Controls(I)->Top() + FForm->Controls(I)->Height());
    const int32_t Top = Bottom + 8;
    auto* Machine = new TStateMachine(FForm);
    try {
        Machine->SetName(MachineName);
        Machine->SetParent(FForm);
        Machine->SetBounds(Left, Top, W, H);
        // Sets the reference through the form reader, as if read from a form file; of this small
        // text just its one property is used. The machine must be named before this, as the
        // reference is by name.
        const TFormObject Parsed = ReadTextForm("object X: TX\n  Submachine = " + MachineName + "\nend\n");
        TReader::SetProperty(FForm, S, Parsed.Properties.at(0), &FDesigner->Stored());
    } catch (...) {
        // Frees the new machine when naming, placing or linking it raises, so that a failure does
        // not leave it on the form.
        TObject::Free(Machine);
        throw;
    }
    // The form grows to hold the new machine but is never shrunk.
    if (FForm->ClientWidth() < Left + W) FForm->SetClientWidth(Left + W);
    if (FForm->ClientHeight() < Top + H) FForm->SetClientHeight(Top + H);
    FDesigner->Select(Machine);
    FDesigner->Modified();
    // Comes last because OpenLevel raises unless the sub-state already has its machine.
    OpenLevel(S->Name());
}

void TSession::FollowRun() {
    if (!FRun || !FFollowing) return;
    TStateMachine* Top = FRun->Shown().Machine();
    std::vector<TCrumb> Way = RunWay(Top);
    // Only when the run moved: a crumb chosen while it holds stays.
    const uint64_t Entered = FRun->Shown().Entered();
    // A changed Entered() counts as a move even when the way is the same. FFollowed is kept apart
    // from the shown path, so the user's own choice of level does not look like a move.
    if (Way == FFollowed && Entered == FFollowedAt) return;
    FFollowed = Way;
    FFollowedAt = Entered;
    // A run at the top level on a page of its own machine stays there.
    if (Way.empty() && Top && Page() == Top) return;
    GoTo(std::move(Way));
}

TSurface TSession::PagePicture() const {
    TSurface All = Picture();
    if (!Page()) return All;
    TRect R = PageRect();
    const TRect Whole{0, 0, All.Width(), All.Height()};
    // Cuts the page to the picture: {200, 100, 480, 350} in a 400 by 300 picture becomes {200,
    // 100, 400, 300}. A page wholly outside gives a 1 by 1 surface, not an empty one.
    if (!IntersectRect(R, R, Whole)) return TSurface(1, 1);
    TSurface Out(R.Width(), R.Height());
    for (int32_t Y = 0; Y < R.Height(); ++Y)
        for (int32_t X = 0; X < R.Width(); ++X) Out.SetPixel(X, Y, All.Pixel(R.Left + X, R.Top + Y));
    return Out;
}

} // namespace designer
