// A diagram with every kind of state control, built in code and run from the
// start to the stop state through the posted messages, verification on.

#include "MachineFixture.h"

using namespace statmach;
using namespace statmach::testing;
using Strings = std::vector<std::string>;

namespace {

// Writes the run as one list, so a single comparison checks both the order of states and the
// pairing of enter and leave.
class TEnteredAndLeft : public TRunObserver {
public:
    Strings Log;
    void StateEntered(TStateMachine*, TStateControl* S) override { Log.push_back("enter " + S->Name()); }
    void StateLeft(TStateMachine*, TStateControl* S) override { Log.push_back("leave " + S->Name()); }
    // Two endings are told apart: "end at" for a state with nowhere to go, "halt at" for any other
    // reason. The stop state is expected to give the first, and no "leave" line comes before it.
    void RunEnded(TStateMachine*, TRunEndReason Why, TStateControl* S) override {
        Log.push_back(std::string(Why == reNowhereToGo ? "end at " : "halt at ") + S->Name());
    }
};

} // namespace

TEST_F(MachineTest, DiagramWithEveryKindRunsFromStartToStop) {
    //  Start -> Read -> Decide --yes--> Lick (transition) -> Turn -> Read
    //                         --no---> Out (link) ~ In (link) -> Stop
    auto* Start = Add<TStateStart>("Start");
    auto* Read = Add<TStateNode>("Read");
    auto* Decide = Add<TStateBoolean>("Decide");
    auto* Lick = Add<TStateTransition>("Lick");
    auto* Turn = Add<TStateNode>("Turn");
    auto* Out = Add<TStateLink>("Out");
    auto* In = Add<TStateLink>("In");
    auto* Stop = Add<TStateStop>("Stop");
    Start->SetDefaultTransition(Read);
    Read->SetDefaultTransition(Decide);
    Decide->SetTrueState(Lick);
    Decide->SetFalseState(Out);
    // A transition control holds both its ends. The way in must agree with the decision's true
    // branch set above, as verification is on for this run.
    Lick->SetFromState(Decide);
    Lick->SetToState(Turn);
    Turn->SetDefaultTransition(Read);
    Out->SetDestination(In);
    In->SetDestination(Stop);
    int Asked = 0;
    // Yes the first time and no afterwards: Asked is 0, then 1. The loop through Turn is therefore
    // run once, and the second visit to Decide leads out through the links.
    Decide->OnEnterState = [&](TStateBoolean*, bool& Result) { Result = Asked++ == 0; };
    // Nothing here sets the state; Start is the machine's state because it was the first state
    // control added.
    ASSERT_EQ(Machine->State(), Start);
    ASSERT_TRUE(Machine->Options().Contains(soVerifyTransitions));

    TEnteredAndLeft Record;
    Machine->AddObserver(&Record);
    int Changes = 0;
    Machine->OnChangeState = [&](TStateMachine*, TStateControl*, TStateControl*) { ++Changes; };
    Machine->Execute();
    // Counts messages one at a time, where ProcessMessages would hide the number. The path enters
    // 10 states; Execute enters Start directly, which leaves 9 posted transitions but makes 10
    // changes of state.
    int Steps = 0;
    while (Application->ProcessOneMessage()) ++Steps;

    EXPECT_EQ(Record.Log, (Strings{"enter Start", "leave Start", "enter Read", "leave Read", "enter Decide",
                                   "leave Decide", "enter Lick", "leave Lick", "enter Turn", "leave Turn",
                                   "enter Read", "leave Read", "enter Decide", "leave Decide", "enter Out",
                                   "leave Out", "enter In", "leave In", "enter Stop", "end at Stop"}));
    EXPECT_EQ(Steps, 9) << "one posted message per transition";
    EXPECT_EQ(Changes, 10) << "one change of state per step, the first from Execute";
    EXPECT_FALSE(Machine->Active());
    EXPECT_EQ(Machine->State(), Stop);
}
