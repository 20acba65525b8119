#pragma once
// Headless play: a list of actions done through the same input path a person
// uses, and a trace of what the run did, one line per event.

#include <iosfwd>
#include <string>
#include <vector>

#include "Unit1.h"

struct TAction {
    enum TKind { akStart, akContinue, akStop, akTick, akUntick, akWait, akIdle, akSnapshot, akClose } Kind;
    std::string Argument;  // a caption, a file name
    int32_t Count = 0;     // wait:N
};

// Reads "start,wait:20,snapshot:a.png,close"; false with the fault in Error.
bool ParseActions(const std::string& Text, std::vector<TAction>& Actions, std::string& Error);

// Plays the actions on the form: each waits until the input it sent has been
// handled (and wait/idle until their condition holds) before the next.
class TPlayer : public statmach::TRunObserver {
public:
    TPlayer(TFormDemo* Form, std::vector<TAction> Actions);
    ~TPlayer() override;
    void StateEntered(statmach::TStateMachine*, statmach::TStateControl*) override { ++FEntered; }
    // Why the play stopped short (an action that could not be done), or empty.
    // A failed action ends the play: the form closes and nothing after it runs.
    const std::string& Failure() const { return FFailure; }

private:
    void Close();
    void Do(const TAction& A);
    void Step();
    bool Ready();
    void Click(platform::TControl* Control);
    platform::TCheckBox* CheckBox(const std::string& Caption) const;

    TFormDemo* FForm;
    std::vector<TAction> FActions;
    size_t FNext = 0;
    uint64_t FInputSent = 0;
    uint64_t FEntered = 0;
    uint64_t FWaitUntil = 0;
    bool FWaiting = false;
    bool FClosing = false;
    std::string FFailure;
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
