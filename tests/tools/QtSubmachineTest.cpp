// Sub-diagrams in Qt's own state-chart engine: a nested form exported to
// SCXML (compound states, done.state transitions, shallow history) runs in
// QScxmlStateMachine through the same states, in the same order, as our
// engine runs the form and as the designer's Run mode (headless, answering
// the decisions) runs it, for several answer sets, with and without history;
// and nested files written by hand, run by Qt as they stand and by our
// engine and Run mode as the import makes them.

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/CheckCases.h"
#include "common/Programs.h"
#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Stream/Filer.h"
#include "platform/backend/Headless.h"
#include "statmach/Statmach.h"

using check_cases::Control;
using check_cases::Form;
using check_cases::Machine;
using testing_support::RunProgram;
using testing_support::TRun;
using namespace platform;
using namespace statmach;

namespace {

using Strings = std::vector<std::string>;

struct TRunCase {
    std::string Title;
    std::string Form;
    Strings Answers;  // to the decisions, in the order they are asked
};

// Outer: Start -> Sub (runs Inner) -> Again? (yes: Sub again, no: Done).
// Inner: In1 -> Pick? (yes: In2, no: InStop); In2 -> InStop.
std::string Loop(bool History) {
    return Form(Machine("Outer", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = Sub"}) +
                                     Control("Sub", "TStateSubmachine", 100, 10,
                                             {"DefaultTransition = Again", "Submachine = Inner",
                                              std::string("History = ") + (History ? "True" : "False")}) +
                                     Control("Again", "TStateBoolean", 190, 10,
                                             {"TrueState = Sub", "FalseState = Done"}) +
                                     Control("Done", "TStateStop", 280, 10)) +
                Machine("Inner", Control("In1", "TStateStart", 10, 10, {"DefaultTransition = Pick"}) +
                                     Control("Pick", "TStateBoolean", 100, 10,
                                             {"TrueState = In2", "FalseState = InStop"}) +
                                     Control("In2", "TStateNode", 190, 10, {"DefaultTransition = InStop"}) +
                                     Control("InStop", "TStateStop", 280, 10),
                        {"Options = [soVerifyTransitions]"}));
}

const std::vector<TRunCase>& RunCases() {
    static const std::string Three =
        Form(Machine("Top", Control("T1", "TStateStart", 10, 10, {"DefaultTransition = S1"}) +
                                Control("S1", "TStateSubmachine", 100, 10,
                                        {"DefaultTransition = TStop", "Submachine = Mid"}) +
                                Control("TStop", "TStateStop", 190, 10)) +
             Machine("Mid", Control("M1", "TStateStart", 10, 10, {"DefaultTransition = S2"}) +
                                Control("S2", "TStateSubmachine", 100, 10,
                                        {"DefaultTransition = MStop", "Submachine = Deep"}) +
                                Control("MStop", "TStateStop", 190, 10),
                     {"Options = [soVerifyTransitions]"}) +
             Machine("Deep", Control("D1", "TStateStart", 10, 10, {"DefaultTransition = D2"}) +
                                 Control("D2", "TStateNode", 100, 10, {"DefaultTransition = DStop"}) +
                                 Control("DStop", "TStateStop", 190, 10),
                     {"Options = [soVerifyTransitions]"}));
    static const std::vector<TRunCase> All = {
        {"three levels", Three, {}},
        {"a loop through the sub-state, no history", Loop(false), {"yes", "yes", "no", "no"}},
        {"a loop through the sub-state, history", Loop(true), {"yes", "yes", "no", "no"}},
        {"no history, out at once", Loop(false), {"no", "no"}},
        {"history, three times round", Loop(true), {"no", "yes", "yes", "yes", "no"}},
        {"no history, waiting inside", Loop(false), {"yes", "yes"}},
    };
    return All;
}

// Every state a machine of the form enters, in order.
class TEntered : public TRunObserver {
public:
    Strings Names;
    void StateEntered(TStateMachine*, TStateControl* S) override { Names.push_back(S->Name()); }
};

class QtSubmachine : public testing_support::FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
        Application->Reset();
        RegisterStatmachClasses();
    }
    void TearDown() override {
        Application->ProcessMessages();
        Application->Reset();
        FilesTest::TearDown();
    }

    // Our engine's run of Text's first machine, each decision answered from
    // Answers; with none left the run rests at the decision, as Qt's does.
    Strings EngineRun(const std::string& Text, const Strings& Answers) {
        auto* F = new TForm(nullptr);
        ReadComponentFromData(F, Text);
        TEntered Seen;
        std::deque<std::string> Left(Answers.begin(), Answers.end());
        TStateMachine* First = nullptr;
        for (int32_t I = 0; I < F->ComponentCount(); ++I) {
            if (auto* M = dynamic_cast<TStateMachine*>(F->Components(I))) {
                M->AddObserver(&Seen);
                if (!First) First = M;
            }
            if (auto* D = dynamic_cast<TStateBoolean*>(F->Components(I)))
                D->OnEnterState = [&Left, D](TStateBoolean*, bool& Result) {
                    if (Left.empty()) {
                        D->StateMachine()->Stop();
                        return;
                    }
                    Result = Left.front() == "yes";
                    Left.pop_front();
                };
        }
        First->Execute();
        for (int I = 0; I < 1000 && Application->PendingMessages() > 0; ++I) Application->ProcessOneMessage();
        TObject::Free(F);
        Asked = Strings(Answers.begin(), Answers.end() - static_cast<std::ptrdiff_t>(Left.size()));
        return Seen.Names;
    }
    // The answers the last EngineRun's decisions took (a run that ends
    // before the last answer leaves the rest unasked; Run mode refuses an
    // answer no decision asks for).
    Strings Asked;
};

Strings QtEntered(const Strings& Lines) {
    Strings Out;
    for (const std::string& L : Lines)
        if (L.rfind("enter ", 0) == 0) Out.push_back(L.substr(6));
    return Out;
}

// The designer's Run mode on the form at FormPath, headless, each decision
// answered in turn from Answers.
TRun RunMode(const std::string& FormPath, const Strings& Answers) {
    std::string Script = "run,start,wait:1000";
    for (const std::string& A : Answers) Script += ",answer:" + A + ",wait:1000";
    return RunProgram(STATMACH_DESIGNER_PATH, "--headless --trace --play '" + Script + ",close' '" + FormPath + "'");
}

std::string Joined(const Strings& S) {
    std::string Out;
    for (const std::string& X : S) Out += X + " ";
    return Out;
}

} // namespace

TEST_F(QtSubmachine, QtsEngineEntersTheStatesOurEngineAndRunModeEnter) {
    for (const TRunCase& Case : RunCases()) {
        SCOPED_TRACE(Case.Title);
        std::ofstream(Path("in.dfm"), std::ios::binary) << Case.Form;
        TRun E = RunProgram(STATMACH_EXPORT_PATH, "'" + Path("in.dfm") + "' -o '" + Path("out.scxml") + "'");
        ASSERT_EQ(E.Status, 0) << E.Err;
        TRun C = RunProgram(QSCXMLC_PATH, "-o '" + Path("compiled") + "' '" + Path("out.scxml") + "'");
        EXPECT_EQ(C.Status, 0) << C.Err;
        std::string Answers;
        for (const std::string& A : Case.Answers) Answers += " " + A;
        TRun Qt = RunProgram("ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" " SCXML_RUN_PATH,
                             "'" + Path("out.scxml") + "'" + Answers);
        ASSERT_EQ(Qt.Status, 0) << Qt.Err;
        const Strings Ours = EngineRun(Case.Form, Case.Answers), Theirs = QtEntered(Qt.Lines);
        EXPECT_FALSE(Ours.empty());
        EXPECT_EQ(Theirs, Ours) << "Qt:     " << Joined(Theirs) << "\nengine: " << Joined(Ours);
        TRun Run = RunMode(Path("in.dfm"), Asked);
        ASSERT_EQ(Run.Status, 0) << Run.Err;
        const Strings Designer = testing_support::TracedEntered(Run.Lines);
        EXPECT_EQ(Theirs, Designer) << "Qt:       " << Joined(Theirs) << "\nRun mode: " << Joined(Designer);
    }
}

TEST_F(QtSubmachine, HistoryChangesWhereASecondEntryGoesOn) {
    const Strings Answers = {"yes", "yes", "no", "no"};
    const Strings Without = EngineRun(Loop(false), Answers), With = EngineRun(Loop(true), Answers);
    EXPECT_EQ(Joined(Without), "Start Sub In1 Pick In2 InStop Again Sub In1 Pick InStop Again Done ");
    // Left at its stop state, the sub-machine is entered there again.
    EXPECT_EQ(Joined(With), "Start Sub In1 Pick In2 InStop Again Sub InStop Again Done ");
}

// Nested SCXML written by hand (not by our export): Qt's engine runs the file
// as it stands, ours the form statmach-export --from-scxml makes of it, for
// several answer sets, with history (an order whose checkout goes on where it
// was left) and without (a job in three levels, an <initial> element).
TEST_F(QtSubmachine, HandWrittenNestedFilesImportedRunInOurEngineAndRunModeAsQtRunsTheFile) {
    struct TFileCase {
        std::string Title, File;
        Strings Answers;
    };
    const std::string Data = STATMACH_TEST_DATA_DIR "/scxml/";
    const TFileCase Cases[] = {
        {"an order, straight through", "nested-order.scxml", {"yes", "yes", "no"}},
        {"an order, round again through its history", "nested-order.scxml",
         {"no", "yes", "no", "yes", "yes", "yes", "no"}},
        {"an order, waiting inside the payment", "nested-order.scxml", {"yes", "no"}},
        {"an order, no answer at all", "nested-order.scxml", {}},
        {"a job, straight through", "nested-job.scxml", {"yes", "yes", "no"}},
        {"a job, its steps and its work again", "nested-job.scxml",
         {"no", "yes", "no", "yes", "yes", "yes", "yes", "yes", "no"}},
        {"a job, waiting in its steps", "nested-job.scxml", {"no", "no"}},
    };
    for (const TFileCase& Case : Cases) {
        SCOPED_TRACE(Case.Title);
        const std::string File = Data + Case.File;
        TRun C = RunProgram(QSCXMLC_PATH, "-o '" + Path("compiled") + "' '" + File + "'");
        EXPECT_EQ(C.Status, 0) << C.Err;
        std::string Answers;
        for (const std::string& A : Case.Answers) Answers += " " + A;
        TRun Qt = RunProgram("ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" " SCXML_RUN_PATH, "'" + File + "'" + Answers);
        ASSERT_EQ(Qt.Status, 0) << Qt.Err;
        TRun I = RunProgram(STATMACH_EXPORT_PATH, "--from-scxml '" + File + "' -o '" + Path("in.dfm") + "'");
        ASSERT_EQ(I.Status, 0) << I.Err;
        std::ifstream In(Path("in.dfm"), std::ios::binary);
        const std::string Form((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        const Strings Ours = EngineRun(Form, Case.Answers), Theirs = QtEntered(Qt.Lines);
        EXPECT_FALSE(Ours.empty());
        EXPECT_EQ(Theirs, Ours) << "Qt:     " << Joined(Theirs) << "\nengine: " << Joined(Ours);
        TRun Run = RunMode(Path("in.dfm"), Asked);
        ASSERT_EQ(Run.Status, 0) << Run.Err;
        const Strings Designer = testing_support::TracedEntered(Run.Lines);
        EXPECT_EQ(Theirs, Designer) << "Qt:       " << Joined(Theirs) << "\nRun mode: " << Joined(Designer);
        // The history is what makes the second entry go on at the checkout's end.
        if (Case.Title == "an order, round again through its history") {
            EXPECT_NE(Joined(Ours).find("more checkout placed more done "), std::string::npos) << Joined(Ours);
        }
    }
}
