#pragma once
// TStateSubmachine: a state that runs another machine of the form as its
// sub-diagram. Entering it fires its events as for a plain state, then the
// sub-machine runs; when the sub-machine enters a stop state, the run goes on
// to DefaultTransition.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include "statmach/StateNodes.h"

namespace statmach {

// A state that runs another machine of the form as its sub-diagram: entered
// as a node is, it starts that machine, and leaves by its DefaultTransition
// once the sub-machine has reached a stop state.
class TStateSubmachine : public TStateNode {
    PLATFORM_CLASS(TStateSubmachine, TStateNode)

protected:
    ~TStateSubmachine() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    // A sub-state on AOwner, with no sub-machine and no history.
    explicit TStateSubmachine(platform::TComponent* AOwner);

    // "submachine": DefaultTransition, leading out, taken when the
    // sub-machine has reached a stop state; its handlers may choose another.
    static const TStateKind& StaticKind();
    const TStateKind& Kind() const override { return StaticKind(); }

    // The machine this state runs; nil when none is set.
    TStateMachine* Submachine() const { return FSubmachine; }
    // Raises, keeping the old value, when Value is the machine this state is
    // on, or holds (at any depth of sub-states) this very state: entering it
    // would never end. While the form is being read the test waits for the
    // checks and the run, since the machines are not all there yet.
    void SetSubmachine(TStateMachine* Value);
    TStateMachine* SubMachine() const override { return FSubmachine; }

    // With History a new entry goes on in the state the sub-machine was left
    // in the last time this state ran it; without, it starts at its start state.
    //@{
    bool History() const { return FHistory; }
    void SetHistory(bool Value) { FHistory = Value; }
    //@}
    // The state the sub-machine was in when this state last left it (nil
    // before the first run, and after the state or the machine went).
    TStateControl* HistoryState() const { return FHistoryState; }

    // Starts the sub-machine (it has been entered); raises when there is none
    // or it runs already. Returns true: the default transition waits for its end.
    bool DoDefault() override;
    void CheckReferences(std::vector<TProblem>& Out) override;
    // The state's box with a small sub-diagram glyph; at run time (and at
    // design time while it is the current state) a miniature of the
    // sub-diagram with the sub-machine's state marked.
    void DoPaint() override;

protected:
    void Notification(platform::TComponent* AComponent, platform::TOperation Operation) override;

private:
    friend class TStateMachine;
    // Whether Candidate, or a machine one of its sub-states runs (at any
    // depth), holds this state or is the machine this state is on.
    bool Reaches(const TStateMachine* Candidate) const;
    void PaintMiniature(const TRect& Area);
    void PaintGlyph(const TRect& Area);

    TStateMachine* FSubmachine = nullptr;
    bool FHistory = false;
    TStateControl* FHistoryState = nullptr;
};

} // namespace statmach
