// The diagram checks: each small diagram of the table gives exactly its
// problems; every refusal they predict is the engine's own, message for
// message, and where they predict none, random runs are never refused.

#include <algorithm>
#include <iterator>
#include <random>
#include <set>

#include "MachineFixture.h"
#include "common/CheckCases.h"

#include "platform/Designer.h"
#include "platform/Stream/Filer.h"

using namespace statmach;
using namespace statmach::testing;

namespace {

// One line a problem, used as the failure text. It reads the first component of each problem, so a
// problem must name at least one.
std::string Describe(const std::vector<TProblem>& Problems) {
    std::string S;
    for (const TProblem& P : Problems)
        S += std::string(SeverityName(P.Severity)) + " " + P.Code + " " + P.Components.front()->Name() +
             ": " + P.Message + "\n";
    return S.empty() ? "(nothing)\n" : S;
}

class ChecksTest : public ::testing::Test {
  protected:
    // The class registration has to come before a form is opened, since the reader creates the
    // components from the class names in the text. It follows Reset so that it applies to the
    // fresh application.
    void SetUp() override {
        Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
        Application->Reset();
        RegisterStatmachClasses();
    }
    void TearDown() override {
        // Messages still queued are handled while the objects they may concern exist; Reset comes
        // after.
        Application->ProcessMessages();
        Application->Reset();
    }
};

// Read as statmach-check reads a form: designed, nothing bound, nothing run.
struct TDesigned {
    explicit TDesigned(const std::string& Text) : Form(new TForm(Application)), Designer(Form) {
        Designer.Open(Text);
    }
    // The form is freed with each case rather than left to Application, so that the forms of one
    // loop do not pile up.
    ~TDesigned() { TObject::Free(Form); }
    // Must stay declared before Designer: members are initialised in this order, and Designer is
    // built on Form.
    TForm* Form;
    TFormDesigner Designer;
};

TEST_F(ChecksTest, EachDiagramGivesItsProblemsAndNothingElse) {
    for (const check_cases::TCase& Case : check_cases::Cases()) {
        SCOPED_TRACE(Case.Title);
        TDesigned D(Case.Form);
        std::vector<TProblem> Found = CheckForm(D.Form, &D.Designer.Stored());
        // Both sides become text in the order given, so a missing, extra, repeated or reordered
        // problem shows as a difference. The message is left out here and merely has to be
        // non-empty.
        std::string Want, Got;
        for (const check_cases::TExpected& E : Case.Problems)
            Want += E.Severity + " " + E.Code + " " + E.Name + "\n";
        for (const TProblem& P : Found)
            Got += std::string(SeverityName(P.Severity)) + " " + P.Code + " " + P.Components.front()->Name() +
                   "\n";
        EXPECT_EQ(Got, Want) << Describe(Found);
        for (const TProblem& P : Found)
            EXPECT_FALSE(P.Message.empty()) << P.Code;
    }
}

// Keeps the table complete: a new kind of problem fails here until some case expects its code.
TEST_F(ChecksTest, EveryCodeHasADiagramInTheTable) {
    for (const TProblemKind& K : ProblemKinds()) {
        bool Shown = false;
        for (const check_cases::TCase& Case : check_cases::Cases())
            for (const check_cases::TExpected& E : Case.Problems)
                Shown |= E.Code == K.Code;
        EXPECT_TRUE(Shown) << K.Code;
    }
}

// The message of the case's last problem.
TEST_F(ChecksTest, MessagesSayWhatHappensThere) {
    struct TWant {
        const char* Title;
        const char* Message;
    } Wants[] = {
        {"a decision without its default branch", "the decision has no true branch (TrueState), its default "
                                                  "one: the run ends here when the answer is true or "
                                                  "no handler answers"},
        {"a decision without its other branch", "the decision has no false branch (FalseState): a false "
                                                "answer takes the default true branch instead"},
        {"a decision's branch into a transition drawn from another state",
         "Invalid transition from D to T:\rFromState does not match"},
        {"a transition drawn out of a transition that leads elsewhere",
         "Invalid transition from T1 to T2:\rToState does not match"},
        {"a state leading into an incoming link",
         "Invalid transition from Start to L:\rDirection and previous state type is illegal"},
        {"links that lead to each other",
         "Invalid transition from L2 to L1:\rDirection and previous state type is illegal"},
        {"event names that are not identifiers",
         "OnExitState names the method 'delete', which is not an identifier: no handler can have that name"},
        {"a reference to nothing", "DefaultTransition names Ghost, which is not on the form: the program "
                                   "cannot read this form"},
        {"a transition element leading to another machine",
         "ToState names Far, a control on another machine, which it refuses: the program cannot read this "
         "form"},
        {"a reference to a control of another form",
         "DefaultTransition names Form2.Start, on another form: the "
         "program can read this form only while that one exists"},
    };
    for (const TWant& W : Wants) {
        SCOPED_TRACE(W.Title);
        for (const check_cases::TCase& Case : check_cases::Cases())
            if (Case.Title == W.Title) {
                TDesigned D(Case.Form);
                std::vector<TProblem> Found = CheckForm(D.Form, &D.Designer.Stored());
                ASSERT_FALSE(Found.empty());
                // A case may give other problems first; the one its title is about comes last.
                EXPECT_EQ(Found.back().Message, W.Message);
            }
    }
}

// A reference the check finds unresolved (an error) is where the program's
// own reader refuses the form; a form without one is read.
TEST_F(ChecksTest, UnresolvedReferencesAreWhereTheProgramCannotReadTheForm) {
    // Counts the forms the reader refused, so that the test cannot pass by the check and the
    // reader both finding nothing.
    int Refused = 0;
    for (const check_cases::TCase& Case : check_cases::Cases()) {
        SCOPED_TRACE(Case.Title);
        if (Case.Title == "event names off the diagram" ||
            Case.Title == "event names that are not identifiers")
            continue; // the running reader binds events to methods this test's form does not have
        // Holds the name rather than the component, because the designed form is gone at the end
        // of the block below, before the running form is read.
        std::string Component;
        {
            TDesigned D(Case.Form);
            for (const TProblem& P : CheckForm(D.Form, &D.Designer.Stored()))
                if (P.Code == "unresolved-reference" && P.Severity == psError)
                    Component = P.Components[0]->Name();
        }
        // The same text is now read into a plain form without a designer, the way a program would
        // load it. Reading may throw half way, so the form is freed after the catch, on both
        // paths.
        auto* Running = new TForm(Application);
        std::string Error;
        try {
            ReadComponentFromData(Running, Case.Form);
        } catch (const Exception& E) {
            Error = E.Message();
        }
        TObject::Free(Running);
        if (Component.empty()) {
            // Whether that reference can be read depends on another form being there, so nothing
            // is claimed about the outcome.
            if (Case.Title != "a reference to a control of another form") {
                EXPECT_EQ(Error, "");
            }
            continue;
        }
        // The reader's message has to name the very component the check blamed. The closing dot
        // keeps a name such as S1 from matching S10.
        EXPECT_NE(Error.find("Error reading " + Component + "."), std::string::npos) << Error;
        ++Refused;
    }
    EXPECT_EQ(Refused, 2);
}

// Every refusal found in the table, asked of the running engine: with the
// machine in the refusing step's first state, ChangeState to its second is
// refused with the very message.
TEST_F(ChecksTest, PredictedRefusalsAreTheEnginesOwn) {
    int Asked = 0;
    for (const check_cases::TCase& Case : check_cases::Cases()) {
        // Names are copied out, since the components belong to the designed form, which is freed
        // at the end of the next block. They are looked up again in the running form.
        std::vector<std::pair<std::string, std::string>> Steps; // from, to
        std::vector<std::string> Messages;
        {
            TDesigned D(Case.Form);
            for (const TProblem& P : CheckForm(D.Form, &D.Designer.Stored()))
                if (P.Code == "refused-transition") {
                    // For a refused transition the first component is where the step starts and
                    // the second is where it leads.
                    Steps.emplace_back(P.Components[0]->Name(), P.Components[1]->Name());
                    Messages.push_back(P.Message);
                }
        }
        if (Steps.empty()) continue;
        SCOPED_TRACE(Case.Title);
        auto* Running = new TForm(Application);
        ReadComponentFromData(Running, Case.Form);
        for (size_t I = 0; I < Steps.size(); ++I) {
            auto* From = dynamic_cast<TStateControl*>(Running->FindComponent(Steps[I].first));
            auto* To = dynamic_cast<TStateControl*>(Running->FindComponent(Steps[I].second));
            ASSERT_TRUE(From && To);
            TStateMachine* M = From->StateMachine();
            // Without this option the engine would not verify the step, and an empty refusal would
            // prove nothing.
            ASSERT_TRUE(M->Options().Contains(soVerifyTransitions));
            // The order matters: the machine is stopped so that SetState records From without
            // entering it, and is then made active so that ChangeState is judged as a real step
            // from there.
            M->SetActive(false);
            M->SetState(From); // idle: only recorded
            M->SetActive(true);
            std::string Refusal;
            try {
                M->ChangeState(To);
            } catch (const Exception& E) {
                Refusal = E.Message();
            }
            M->SetActive(false);
            // If ChangeState did not throw, Refusal is still empty and differs from the predicted
            // message.
            EXPECT_EQ(Refusal, Messages[I]);
            ++Asked;
        }
        TObject::Free(Running);
        // Clears what the steps may have posted before the next form is built.
        Application->ProcessMessages();
    }
    EXPECT_GE(Asked, 5);
}

// Random diagrams of every kind, wired at random but mostly as a careful
// author would wire them. For each: every step a reference draws is refused
// by the running engine exactly when the checks predicted it; and when they
// predict no refusal at all, random runs (decisions answering at random,
// states choosing at random among the transitions drawn from them) are never
// refused.
class RandomDiagrams : public MachineTest {
  protected:
    // The fixed seed makes a failing diagram come back on the next run. The standard fixes this
    // generator's numbers but not how uniform_int_distribution maps them, so another standard
    // library may give other diagrams.
    std::mt19937 Random{20261217};
    // Gives 0 to N - 1, so N must be at least 1; callers picking from a list check that it is not
    // empty or know it.
    int32_t Pick(int32_t N) { return std::uniform_int_distribution<int32_t>(0, N - 1)(Random); }
    // Pick(100) gives 0 to 99, so Chance(90) holds for the 90 values below 90.
    bool Chance(int Percent) { return Pick(100) < Percent; }

    // Creates the controls first and wires them afterwards, so that a reference can lead to a
    // control made later. Count must be at least 1, because the first control is the start the
    // runs begin from.
    std::vector<TStateControl*> Build(int32_t Count) {
        std::vector<TStateControl*> All;
        for (int32_t I = 0; I < Count; ++I) {
            std::string Name = "S" + std::to_string(I);
            // The first control is always a start. The others draw 0 to 5, so more starts can turn
            // up, and 5 falls to the default, a stop.
            int Kind = I == 0 ? 0 : Pick(6);
            TStateControl* C = nullptr;
            switch (Kind) {
            case 0:
                C = Add<TStateStart>(Name);
                break;
            case 1:
                C = Add<TStateNode>(Name);
                break;
            case 2:
                C = Add<TStateBoolean>(Name);
                break;
            case 3:
                C = Add<TStateTransition>(Name);
                break;
            case 4:
                C = Add<TStateLink>(Name);
                break;
            default:
                C = Add<TStateStop>(Name);
                break;
            }
            // Lays the controls out five to a row: number 7 goes to column 2, row 1, which is 150,
            // 50.
            C->SetBounds(10 + 70 * (I % 5), 10 + 40 * (I / 5), 60, 30);
            All.push_back(C);
        }
        auto Any = [&] { return All[Pick(static_cast<int32_t>(All.size()))]; };
        // Tries again until it hits something other than a link. It ends because the first control
        // is a start.
        auto NonLink = [&] {
            for (;;)
                if (TStateControl* C = Any(); !dynamic_cast<TStateLink*>(C)) return C;
        };
        for (TStateControl* C : All) {
            if (auto* B = dynamic_cast<TStateBoolean*>(C)) {
                // Any may return the decision itself or a link, so illegal branches come up as
                // well; the remaining tenth leaves the branch unset.
                if (Chance(90)) B->SetTrueState(Any());
                if (Chance(90)) B->SetFalseState(Any());
                B->SetDefault(Chance(70));
            } else if (auto* N = dynamic_cast<TStateNode*>(C)) {
                if (Chance(85)) N->SetDefaultTransition(Any());
            } else if (auto* L = dynamic_cast<TStateLink*>(C)) {
                // Half the links look for a partner that has no destination yet. The partner gets
                // a control that is no link, and this link leads to the partner. If none is found,
                // this link is left as it was.
                if (Chance(50)) {
                    // A pair: this one outgoing to a fresh incoming partner.
                    for (TStateControl* D : All)
                        if (auto* P = dynamic_cast<TStateLink*>(D);
                            P && P != L && !P->Destination() && Chance(50)) {
                            P->SetDestination(NonLink());
                            L->SetDestination(P);
                            break;
                        }
                } else if (Chance(80)) {
                    // A link is never pointed at itself here; on such a draw nothing is set.
                    if (TStateControl* D = Chance(85) ? NonLink() : Any(); D != L) L->SetDestination(D);
                }
            }
        }
        // Transitions: mostly drawn from a state that leads to them.
        for (TStateControl* C : All)
            if (auto* T = dynamic_cast<TStateTransition*>(C)) {
                if (Chance(85)) T->SetToState(NonLink());
                // Collects the states and decisions that already lead to T. This needs a pass of
                // its own after the wiring above, since until then their references are not
                // complete.
                std::vector<TStateControl*> Leading;
                for (TStateControl* S : All) {
                    auto* N = dynamic_cast<TStateNode*>(S);
                    auto* B = dynamic_cast<TStateBoolean*>(S);
                    if ((N && N->DefaultTransition() == T) ||
                        (B && (B->TrueState() == T || B->FalseState() == T)))
                        Leading.push_back(S);
                }
                // When a state leads to T, nine times in ten T is drawn from one of them. In the
                // remaining cases, or when nothing leads to T, it may be drawn from an arbitrary
                // control, which gives the mismatches the checks must predict.
                if (!Leading.empty() && Chance(90))
                    T->SetFromState(Leading[Pick(static_cast<int32_t>(Leading.size()))]);
                else if (Chance(60))
                    T->SetFromState(NonLink());
            }
        return All;
    }

    // Where each state's references lead (or, for FromState, come from).
    static std::vector<std::pair<TStateControl*, TStateControl*>>
    Steps(const std::vector<TStateControl*>& All) {
        // The same pair can come up twice: a node whose default transition is T gives (N, T), and
        // so does T when its FromState is N.
        std::vector<std::pair<TStateControl*, TStateControl*>> Out;
        for (TStateControl* C : All) {
            if (auto* B = dynamic_cast<TStateBoolean*>(C)) {
                if (B->TrueState()) Out.emplace_back(C, B->TrueState());
                if (B->FalseState()) Out.emplace_back(C, B->FalseState());
            } else if (auto* N = dynamic_cast<TStateNode*>(C)) {
                if (N->DefaultTransition()) Out.emplace_back(C, N->DefaultTransition());
            } else if (auto* T = dynamic_cast<TStateTransition*>(C)) {
                if (T->ToState()) Out.emplace_back(C, T->ToState());
                // FromState points backwards, so the pair is turned round: the step goes from that
                // state into the transition.
                if (T->FromState()) Out.emplace_back(T->FromState(), C);
            } else if (auto* L = dynamic_cast<TStateLink*>(C)) {
                if (L->Destination()) Out.emplace_back(C, L->Destination());
            }
        }
        return Out;
    }

    // Asks the engine about a single step and returns its refusal, or "" when it accepts. As
    // SetState is called on a stopped machine, From is recorded without being entered.
    std::string EngineAnswer(TStateControl* From, TStateControl* To) {
        Machine->SetActive(false);
        Machine->SetState(From);
        Machine->SetActive(true);
        std::string Answer;
        try {
            Machine->ChangeState(To);
        } catch (const Exception& E) {
            Answer = E.Message();
        }
        // Stopped before the queue is emptied, so that messages left by an accepted step do not
        // carry the run further and disturb the next question.
        Machine->SetActive(false);
        while (Application->ProcessOneMessage()) {
        }
        return Answer;
    }
};

TEST_F(RandomDiagrams, RefusalsArePredictedExactlyAndRunsWithoutThemAreNeverRefused) {
    int Clean = 0, Refusing = 0, RunSteps = 0;
    for (int Diagram = 0; Diagram < 120; ++Diagram) {
        SCOPED_TRACE("diagram " + std::to_string(Diagram));
        // Gives each diagram a fresh form and machine inside one test. The generator is a member
        // that SetUp leaves alone, so the diagrams keep differing. Ending on SetUp leaves the
        // fixture ready for the framework's own TearDown.
        TearDown();
        SetUp();
        // Between 3 and 16 controls, small enough for a failure to be read by hand.
        std::vector<TStateControl*> All = Build(3 + Pick(14));
        std::vector<TProblem> Found = CheckMachine(Machine);
        std::vector<std::string> Predicted;
        for (const TProblem& P : Found)
            if (P.Code == "refused-transition") Predicted.push_back(P.Message);
        // Step by step against the engine.
        std::vector<std::string> Refused;
        for (auto [From, To] : Steps(All))
            if (std::string A = EngineAnswer(From, To); !A.empty()) {
                // Keeps each message once, because Steps can give the same pair twice while the
                // checks report a refusal once.
                if (std::find(Refused.begin(), Refused.end(), A) == Refused.end()) Refused.push_back(A);
            }
        // The checks and the walk over the steps find refusals in different orders, so both lists
        // are sorted before they are compared.
        std::sort(Predicted.begin(), Predicted.end());
        std::sort(Refused.begin(), Refused.end());
        ASSERT_EQ(Predicted, Refused) << Describe(Found);
        // Random runs of such a diagram could rightly be refused, so it counts for the comparison
        // alone.
        if (!Predicted.empty()) {
            ++Refusing;
            continue;
        }
        ++Clean;
        // Runs from the start: decisions answer at random; a plain state
        // now and then chooses one of the transitions drawn from it.
        std::vector<std::string> Errors;
        // Refusals during a run can surface in three places: here, in the application's handler,
        // or as an exception out of Execute. All three feed Errors.
        Machine->OnException = [&](TStateMachine*, TStateControl*, Exception* E) {
            Errors.push_back(E->Message());
        };
        Application->OnException = [&](TObject*, Exception* E) { Errors.push_back(E->Message()); };
        for (TStateControl* C : All) {
            if (auto* B = dynamic_cast<TStateBoolean*>(C)) {
                // The answer goes back through the reference Result, so both branches get taken
                // over the runs.
                B->OnEnterState = [this](TStateBoolean*, bool& Result) { Result = Chance(50); };
            } else if (auto* N = dynamic_cast<TStateNode*>(C)) {
                // Captured by value below, since this vector is gone when the handler runs. It can
                // hold transitions other than the node's default one.
                std::vector<TStateControl*> Drawn;
                for (TStateControl* T : All)
                    if (auto* Tr = dynamic_cast<TStateTransition*>(T); Tr && Tr->FromState() == N)
                        Drawn.push_back(Tr);
                N->OnEnterState = [this, Drawn](TObject*) {
                    if (!Drawn.empty() && Chance(50))
                        Machine->ChangeState(Drawn[Pick(static_cast<int32_t>(Drawn.size()))]);
                };
            }
        }
        for (int Run = 0; Run < 5; ++Run) {
            // Stopped first, so that setting the start state records it and does not run it;
            // Execute then begins the run.
            Machine->SetActive(false);
            Machine->SetState(All[0]);
            try {
                Machine->Execute();
            } catch (const Exception& E) {
                Errors.push_back(E.Message());
            }
            // A diagram may lead round for ever, so a run ends after 60 messages at the latest. It
            // ends sooner when the machine stops or the queue is empty, and RunSteps counts
            // messages actually handled.
            for (int Step = 0; Step < 60 && Machine->Active() && Application->ProcessOneMessage(); ++Step)
                ++RunSteps;
            // The machine may still be active after 60 messages; it is stopped so that emptying
            // the queue cannot continue the run.
            Machine->SetActive(false);
            while (Application->ProcessOneMessage()) {
            }
        }
        // The application outlives this round of the loop but Errors does not, so the handler that
        // refers to it is taken off here.
        Application->OnException = nullptr;
        // Errors of another kind are let through; the promise tested is that no transition is
        // refused.
        for (const std::string& E : Errors)
            EXPECT_EQ(E.find("Invalid transition"), std::string::npos) << E;
    }
    // Both sides are exercised.
    EXPECT_GE(Clean, 20);
    // Together with the line above this guards the generator: if the wiring chances change so that
    // one sort of diagram becomes rare, the test fails instead of quietly proving less.
    EXPECT_GE(Refusing, 20);
    EXPECT_GT(RunSteps, 500);
    // The counts go into the test report, where a shift in the mix can be seen while the test
    // still passes.
    RecordProperty("diagrams_without_refusals", Clean);
    RecordProperty("diagrams_with_refusals", Refusing);
    RecordProperty("steps_run", RunSteps);
}

// The checks read a diagram; they run nothing and change nothing.
// The under-state warning looks for states in a grid along each connector;
// what it finds must be what trying every state against every segment finds,
// whatever the sizes, overlaps and places (states larger than many cells,
// states outside the others' extent, hidden ones, slanted routes).
TEST_F(RandomDiagrams, UnderStateFindsWhatTryingEveryStateFinds) {
    // Whether segment AB meets the inside of R without its border: an end
    // inside, or a crossing with one of the inside's four sides.
    auto Enters = [](TPoint A, TPoint B, const TRect& R) {
        // Right and Bottom are the first coordinates outside, so the border lies at Right - 1 and
        // the inside ends at Right - 2. From 10 to 13 the inside is the single column 11; from 10
        // to 12 it would run from 11 to 10, so there is none.
        const double L = R.Left + 1, T = R.Top + 1, Rt = R.Right - 2, Bm = R.Bottom - 2;
        if (Rt < L || Bm < T) return false;
        auto Inside = [&](double X, double Y) { return X >= L && X <= Rt && Y >= T && Y <= Bm; };
        // An end inside settles it. From here on both ends are outside, so the segment can meet
        // the inside only across one of its sides.
        if (Inside(A.X, A.Y) || Inside(B.X, B.Y)) return true;
        // The sign tells on which side of the line from A to B the point C lies, and 0 means on
        // the line. For A 0,0, B 4,0 and C 2,3 it is 4 * 3 - 0 * 2 = 12.
        auto Cross = [](double AX, double AY, double BX, double BY, double CX, double CY) {
            return (BX - AX) * (CY - AY) - (BY - AY) * (CX - AX);
        };
        auto Meets = [&](double PX, double PY, double QX, double QY) {
            const double D1 = Cross(PX, PY, QX, QY, A.X, A.Y), D2 = Cross(PX, PY, QX, QY, B.X, B.Y);
            const double D3 = Cross(A.X, A.Y, B.X, B.Y, PX, PY), D4 = Cross(A.X, A.Y, B.X, B.Y, QX, QY);
            // A true crossing: the ends of each segment lie strictly on opposite sides of the
            // other.
            if (((D1 > 0 && D2 < 0) || (D1 < 0 && D2 > 0)) && ((D3 > 0 && D4 < 0) || (D3 < 0 && D4 > 0))) return true;
            // Covers touching and overlapping along one line, where a cross product is 0: the
            // point must then also lie between the segment's ends.
            auto On = [](double AX, double AY, double BX, double BY, double X, double Y, double D) {
                return D == 0 && X >= std::min(AX, BX) && X <= std::max(AX, BX) && Y >= std::min(AY, BY) &&
                       Y <= std::max(AY, BY);
            };
            return On(PX, PY, QX, QY, A.X, A.Y, D1) || On(PX, PY, QX, QY, B.X, B.Y, D2) ||
                   On(A.X, A.Y, B.X, B.Y, PX, PY, D3) || On(A.X, A.Y, B.X, B.Y, QX, QY, D4);
        };
        return Meets(L, T, Rt, T) || Meets(Rt, T, Rt, Bm) || Meets(Rt, Bm, L, Bm) || Meets(L, Bm, L, T);
    };
    int Found = 0;
    for (int Diagram = 0; Diagram < 60; ++Diagram) {
        SCOPED_TRACE("diagram " + std::to_string(Diagram));
        TearDown();
        SetUp();
        Machine->SetBounds(0, 0, 2000, 1500);
        // Mostly 5 to 44 controls, and in about three diagrams of ten up to 204.
        std::vector<TStateControl*> All = Build(5 + Pick(Chance(30) ? 200 : 40));
        for (TStateControl* C : All) {
            const bool Big = Chance(3);
            // Large states are 300 to 1799 wide and 300 to 1399 high; the usual ones are 20 to 99
            // by 20 to 69.
            const int32_t W = Big ? 300 + Pick(1500) : 20 + Pick(80), H = Big ? 300 + Pick(1100) : 20 + Pick(50);
            // Now and then a state may land far from the rest, which stretches the area they cover
            // and leaves much of it empty.
            C->SetBounds(Pick(Chance(5) ? 1900 : 900), Pick(Chance(5) ? 1400 : 700), W, H);
            if (Chance(5)) C->SetVisible(false);
        }
        for (TStateControl* S : All)
            for (const TStateReference& R : S->References())
                if (TStateConnector* K = R.Connector(); K && Chance(40)) K->SetPath(spDirect); // slanted lines
        // The expected finds, as "state property covered state". Being a set, it holds a covered
        // state once for each connector, however many segments cross it.
        std::set<std::string> Want;
        for (TStateControl* S : All)
            for (const TStateReference& R : S->References()) {
                TStateConnector* K = R.Connector();
                TConnectorLines L;
                // Left out are references without a connector or target, those into another
                // machine, and connectors that have no route to give.
                if (!K || !R.Target() || R.Target()->StateMachine() != Machine || !K->GetLines(L)) continue;
                for (TStateControl* C : All) {
                    const TRect B = C->BoundsRect();
                    TRect Over;
                    // Skips hidden states, those under 3 in width or height, which have no inside,
                    // the connector's own ends, and states that overlap one of those ends.
                    if (!C->Visible() || B.Right - B.Left < 3 || B.Bottom - B.Top < 3 || C == K->Source() ||
                        C == K->Target() || C == S || C == R.Target() ||
                        IntersectRect(Over, B, S->BoundsRect()) || IntersectRect(Over, B, R.Target()->BoundsRect()))
                        continue;
                    // Each two neighbouring points make a segment. Writing P + 1 < size, not P <
                    // size - 1, keeps an empty route from wrapping round to a huge bound.
                    for (size_t P = 0; P + 1 < L.size(); ++P)
                        if (Enters(L[P], L[P + 1], B)) {
                            Want.insert(S->Name() + " " + R.Property() + " " + C->Name());
                            break;
                        }
                }
            }
        // The same keys from the checks. One problem names the connector's state first and then
        // the states it runs under, so it can give several entries.
        std::set<std::string> Got;
        for (const TProblem& P : CheckMachine(Machine))
            if (P.Code == "under-state")
                for (size_t I = 1; I < P.Components.size(); ++I)
                    Got.insert(P.Components[0]->Name() + " " + P.Property + " " + P.Components[I]->Name());
        // Two lists, so that a failure tells a state the checks overlooked from one they reported
        // wrongly. set_difference needs sorted input, which the sets provide.
        std::vector<std::string> Missed, Extra;
        std::set_difference(Want.begin(), Want.end(), Got.begin(), Got.end(), std::back_inserter(Missed));
        std::set_difference(Got.begin(), Got.end(), Want.begin(), Want.end(), std::back_inserter(Extra));
        EXPECT_EQ(Missed, std::vector<std::string>{});
        EXPECT_EQ(Extra, std::vector<std::string>{});
        Found += static_cast<int>(Got.size());
    }
    EXPECT_GT(Found, 100); // the diagrams did have connectors under states
}

TEST_F(RandomDiagrams, CheckingRunsNoHandlerAndChangesNothing) {
    // Forty controls, so that nearly every kind is likely to be present, with handlers on the
    // nodes, decisions and transitions below.
    std::vector<TStateControl*> All = Build(40);
    int Fired = 0;
    for (TStateControl* C : All) {
        if (auto* N = dynamic_cast<TStateNode*>(C)) {
            N->OnEnterState = [&](TObject*) { ++Fired; };
            N->OnExitState = [&](TObject*) { ++Fired; };
        } else if (auto* B = dynamic_cast<TStateBoolean*>(C)) {
            B->OnEnterState = [&](TStateBoolean*, bool&) { ++Fired; };
        } else if (auto* T = dynamic_cast<TStateTransition*>(C)) {
            T->OnTransition = [&](TObject*) { ++Fired; };
        }
    }
    // Would also count a change of state made without any handler of a control being called.
    Machine->OnChangeState = [&](TStateMachine*, TStateControl*, TStateControl*) { ++Fired; };
    // Taken after the handlers are attached, so that the two texts can differ only by what
    // CheckForm does.
    std::string Before = WriteComponentToText(Form);
    TStateControl* State = Machine->State();
    CheckForm(Form);
    EXPECT_EQ(Fired, 0);
    // The text may not show the machine's current state or whether it is active, so both are
    // compared on their own.
    EXPECT_EQ(Machine->State(), State);
    EXPECT_FALSE(Machine->Active());
    EXPECT_EQ(WriteComponentToText(Form), Before);
}

} // namespace
