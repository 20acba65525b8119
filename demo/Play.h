#pragma once
// Headless play: a list of actions done through the same input path a person
// uses, and a trace of what the run did, one line per event.

#include <iosfwd>
#include <string>
#include <vector>

#include "Unit1.h"
#include "script/Script.h"

// start, tick:Caption, wait:20, snapshot:a.png ...: Args holds what follows
// the colon, Count a wait's number of states.
using TAction = script::TStep;

// Reads "start,wait:20,snapshot:a.png,close"; false with the fault in Error.
bool ParseActions(const std::string& Text, std::vector<TAction>& Actions, std::string& Error);

// What --help says of the actions.
std::string PlayHelp();

// Plays the actions on the form: each waits until the input it sent has been
// handled (and wait/idle until their condition holds) before the next.
class TPlayer : public statmach::TRunObserver {
public:
    TPlayer(TFormDemo* Form, std::vector<TAction> Actions);
    ~TPlayer() override;
    void StateEntered(statmach::TStateMachine*, statmach::TStateControl*) override { ++FEntered; }
    // The actions that could not be done, one line each with the action's
    // position: "action 3 (tick:X): there is no check box of that caption".
    // Each is said on standard error as it happens, and the program ends with
    // 1. A refused tick: or untick: is skipped and the play goes on; a
    // snapshot that could not be written ends the play (the form closes and
    // nothing after it runs), as a failed save ends the designer's.
    const std::vector<std::string>& Refusals() const { return FRefusals; }

    struct TVerbs;  // the script's actions (Play.cpp), which reach into the player
    friend struct TVerbs;

private:
    void Close();
    void Step();
    bool Ready();
    void Click(platform::TControl* Control);
    script::TOutcome Press(platform::TButton* Button);
    platform::TCheckBox* CheckBox(const std::string& Caption) const;

    TFormDemo* FForm;
    std::vector<TAction> FActions;
    size_t FNext = 0;
    uint64_t FInputSent = 0;
    uint64_t FEntered = 0;
    uint64_t FWaitUntil = 0;
    bool FWaiting = false;
    bool FClosing = false;
    std::vector<std::string> FRefusals;
};

// Writes one tab-separated line per state entered, exception routed and message box shown.
class TTracer : public statmach::TRunObserver {
public:
    TTracer(TFormDemo* Form, std::ostream& Out);
    ~TTracer() override;
    void StateEntered(statmach::TStateMachine*, statmach::TStateControl* State) override;
    void ExceptionRouted(statmach::TStateMachine*, statmach::TStateControl* Node, const platform::Exception& E) override;

private:
    TFormDemo* FForm;
    std::ostream& FOut;
};
