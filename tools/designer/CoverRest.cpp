#include "CoverRest.h"

#include <algorithm>
#include <sstream>

#include "Simulation.h"
#include "platform/Application.h"
#include "platform/Controls/Placeholder.h"
#include "platform/Stream/Filer.h"
#include "statmach/Statmach.h"

namespace designer {

using namespace platform;
using namespace statmach;

namespace {

std::string KeyText(const TConnectorKey& K) {
    return "connector " + K.Owner + " " + std::to_string(K.Index) + " -> " + K.Target;
}

// "connector OWNER INDEX -> TARGET" back to its key; false for another item.
bool KeyOf(const std::string& Item, TConnectorKey& Out) {
    std::istringstream In(Item);
    std::string Word, Arrow;
    return In >> Word && Word == "connector" && In >> Out.Owner >> Out.Index >> Arrow >> Out.Target && Arrow == "->";
}

std::string Plural(size_t N, const char* One, const char* Many) { return std::to_string(N) + " " + (N == 1 ? One : Many); }

} // namespace

TCoverRest::TCoverRest(TSimulation& Run, TCustomForm* Designed, const TStoredForm& Stored,
                       std::function<void(const std::string&)> Say)
    : FRun(Run), FSay(std::move(Say)) {
    TStateMachine* Shown = Run.Machine();
    if (!Shown) throw Exception("the form has no state machine to cover");
    const TCoverage& Had = Run.Coverage();
    const bool Nothing = Had.States.empty() && Had.Connectors.empty();
    // The runs are found on a copy of the designed form, read as Run mode
    // reads it: the search single-steps its machine, which the run shown
    // (its observers, its coverage, its trace) must not hear of.
    paths::TPathSet Found;
    const std::string Stream = WriteComponentToBinary(Designed, &Stored);
    TForm* Copy = new TForm(nullptr);
    try {
        Copy->SetDesigning(true);
        TStoredForm Context = DesignReadContext();
        ReadComponentFromData(Copy, Stream, &Context);
        Copy->SetDesigning(false);
        // With nothing taken yet, the fewest steps that take everything; else
        // each untaken connector with the shortest run to it.
        Found = paths::FindPaths(paths::ChooseMachine(Copy, Shown->Name()), paths::pcConnectors, Nothing ? nullptr : &Had);
        // The runs over the run shown's own states (the same names).
        for (paths::TRun& R : Found.Runs) {
            for (paths::TEntry& E : R.Entries) {
                auto* Mine = dynamic_cast<TStateControl*>(Run.Form()->FindComponent(E.State->Name()));
                if (!Mine) throw Exception("the run shown has no state " + E.State->Name());
                E.State = Mine;
            }
            FRuns.push_back(std::move(R));
        }
    } catch (...) {
        TObject::Free(Copy);
        Application->ProcessMessages();
        throw;
    }
    TObject::Free(Copy);
    Application->ProcessMessages();
    for (size_t I = 0; I < FRuns.size(); ++I) {
        const std::vector<paths::TEntry>& E = FRuns[I].Entries;
        for (size_t K = 1; K < E.size(); ++K)
            for (const TConnectorKey& Key : ConnectorsOfStep(E[K - 1].State, E[K].State)) {
                if (Had.ConnectorCount(Key.Owner, Key.Index, Key.Target)) continue;
                if (std::any_of(FItems.begin(), FItems.end(), [&](const TCoverItem& It) { return It.Connector == Key; }))
                    continue;
                FItems.push_back({Key, KeyText(Key), I});
            }
    }
    const size_t Untaken = FItems.size();
    for (const paths::TUncoverable& U : Found.Uncoverable) {
        TConnectorKey Key;
        // What a program's own run took (its code chose it) is not asked again.
        if (KeyOf(U.Item, Key) && Had.ConnectorCount(Key.Owner, Key.Index, Key.Target)) continue;
        FItems.push_back({Key, U.Item, SIZE_MAX, U.Why, U.Refused});
    }
    FSay("cover\t" + Plural(FRuns.size(), "run", "runs") + "\t" + std::to_string(Untaken) + " untaken");
    for (const TCoverItem& It : FItems)
        if (It.Run == SIZE_MAX) FSay("cover\tcannot\t" + It.Text + "\t" + It.Why);
    FKeptDefaults = Run.AnswerWithDefaults;
    if (FRuns.empty()) Finish("nothing to play");
}

bool TCoverRest::Taken(const TCoverItem& Item) const {
    return Item.Run != SIZE_MAX &&
           FRun.Coverage().ConnectorCount(Item.Connector.Owner, Item.Connector.Index, Item.Connector.Target) > 0;
}

size_t TCoverRest::Left() const {
    return static_cast<size_t>(
        std::count_if(FItems.begin(), FItems.end(), [&](const TCoverItem& It) { return It.Run != SIZE_MAX && !Taken(It); }));
}

size_t TCoverRest::Refused() const {
    return static_cast<size_t>(std::count_if(FItems.begin(), FItems.end(), [](const TCoverItem& It) { return It.Refused; }));
}

void TCoverRest::Finish(const std::string& Why) {
    FRun.AnswerWithDefaults = FKeptDefaults;
    FSay("cover\tdone\t" + std::to_string(Left()) + " untaken" + (Why.empty() ? "" : "\t" + Why));
}

int TCoverRest::Advance(uint64_t NowMs, bool Through, int Limit) {
    int Entered = 0;
    // The run played ends here, and the next one is due.
    auto Next = [&](const std::string& OffPath) {
        if (!OffPath.empty()) FSay("cover\toff\tpath " + std::to_string(FNext + 1) + "\t" + OffPath);
        if (FRun.Status() == rsRunning || FRun.Status() == rsAsking) FRun.Stop();
        FStarted = false;
        if (++FNext == FRuns.size()) Finish({});
    };
    // Each pass enters a state, answers, starts or ends a run, or returns:
    // the bound only keeps a fault from turning into a hang.
    for (int Pass = 0; Pass < 4 * Limit + 16 && FNext < FRuns.size() && Entered < Limit; ++Pass) {
        const paths::TRun& R = FRuns[FNext];
        FRun.AnswerWithDefaults = false;  // the run's answers are given here
        if (!FStarted) {
            FSay("cover\tpath " + std::to_string(FNext + 1) + "\t" + paths::RunText(R));
            FRun.Start();
            FBase = FRun.Entered();
            FStarted = true;
        }
        const size_t At = static_cast<size_t>(FRun.Entered() - FBase);  // the run's states entered so far
        const size_t Size = R.Entries.size();
        switch (FRun.Status()) {
        case rsAsking: {
            const paths::TEntry* E = At < Size ? &R.Entries[At] : nullptr;
            if (!E || E->Answer == paths::anNone || E->State->Name() != FRun.Asking()) {
                Next(FRun.Asking() + " asks where the run planned " + (E ? E->State->Name() : std::string("its end")));
                break;
            }
            FRun.Answer(E->Answer == paths::anYes);
            break;
        }
        case rsRunning: {
            if (At >= Size) {
                // A run that ends by itself is let end (no state is entered); any other is stopped.
                if (R.EndsByItself && FRun.Poll(NowMs, 1) > 0) {
                    Next("it went on past " + R.Entries.back().State->Name());
                    break;
                }
                if (R.EndsByItself && FRun.Status() == rsRunning) return Entered;  // not due yet
                Next({});
                break;
            }
            const int N = FRun.Poll(NowMs, static_cast<int>(std::min<size_t>(static_cast<size_t>(Limit - Entered), Size - At)));
            Entered += N;
            if (N == 0 && FRun.Status() == rsRunning) return Entered;  // the next state's time has not come
            break;
        }
        case rsPaused:
            if (At >= Size) {
                Next({});
            } else if (Through) {
                FRun.Continue();
            } else {
                return Entered;  // a breakpoint or a single step: Continue goes on
            }
            break;
        case rsEnded:
        case rsIdle:
            Next(At < Size ? "it ended after " + std::to_string(At) + " of its " + std::to_string(Size) + " states" : "");
            break;
        }
    }
    return Entered;
}

void TCoverRest::PlayAll() {
    // Every pass enters a state or moves a run on: the steps of all runs, and room for their starts and ends.
    size_t Steps = 0;
    for (const paths::TRun& R : FRuns) Steps += R.Entries.size() + 4;
    for (size_t I = 0; I < Steps && Underway(); ++I) Advance(UINT64_MAX, true, 1000);
    if (Underway()) {
        FRun.Stop();
        FNext = FRuns.size();
        FStarted = false;
        Finish("stopped: the runs did not end");
    }
}

void TCoverRest::Stop() {
    if (!Underway()) return;
    FRun.Stop();
    FNext = FRuns.size();
    FStarted = false;
    Finish("stopped");
}

void TCoverRest::ShowRun(size_t Index) {
    FShown = Index < FRuns.size() ? Index : SIZE_MAX;
    FSay(FShown == SIZE_MAX ? std::string("cover\tshow\tnone") : "cover\tshow\tpath " + std::to_string(FShown + 1));
    FRun.Form()->Invalidate();
}

void TCoverRest::Paint(TCanvas& Canvas) const {
    if (FShown < FRuns.size()) paths::PaintRun(Canvas, FRuns[FShown]);
}

} // namespace designer
