// The runs as text, JSON, designer scripts and a GoogleTest source.

#include <cstdio>
#include <set>

#include "Paths.h"
#include "statmach/StateControl.h"

namespace paths {

namespace {

const char* AnswerWord(TAnswer A) { return A == anYes ? "yes" : "no"; }

std::string Json(const std::string& S) {
    std::string Out = "\"";
    for (unsigned char C : S) {
        if (C == '"' || C == '\\') {
            Out += '\\';
            Out += static_cast<char>(C);
        } else if (C < 0x20 || C == 0x7F) {
            char Hex[8];
            std::snprintf(Hex, sizeof Hex, "\\u%04x", C);
            Out += Hex;
        } else {
            Out += static_cast<char>(C);
        }
    }
    return Out + "\"";
}

// A C++ string literal.
std::string Literal(const std::string& S) {
    std::string Out = "\"";
    for (unsigned char C : S) {
        if (C == '"' || C == '\\') {
            Out += '\\';
            Out += static_cast<char>(C);
        } else if (C < 0x20 || C >= 0x7F) {
            char Oct[8];
            std::snprintf(Oct, sizeof Oct, "\\%03o", C);
            Out += Oct;
        } else {
            Out += static_cast<char>(C);
        }
    }
    return Out + "\"";
}

std::string Plural(uint64_t N, const char* One, const char* Many) { return std::to_string(N) + " " + (N == 1 ? One : Many); }

} // namespace

std::string RunText(const TRun& Run) {
    std::string Out;
    for (size_t K = 0; K < Run.Entries.size(); ++K) {
        const TEntry& E = Run.Entries[K];
        Out += (K ? ", " : "") + E.State->Name();
        // The answer where it leads on; at the last state only if the run goes on there.
        if (E.Answer != anNone && K + 1 < Run.Entries.size()) Out += std::string("=") + AnswerWord(E.Answer);
    }
    if (Run.EndsByItself) Out += ", end";
    return Out;
}

std::string WriteText(const TPathSet& Paths) {
    std::string Out;
    for (size_t I = 0; I < Paths.Runs.size(); ++I) {
        const TRun& R = Paths.Runs[I];
        Out += "path " + std::to_string(I + 1) + " (" + Plural(R.Steps(), "step", "steps") + "): " + RunText(R) + "\n";
        for (const std::string& T : R.Takes) Out += "  takes " + T + "\n";
    }
    for (const TUncoverable& U : Paths.Uncoverable) Out += "cannot cover " + U.Item + ": " + U.Why + "\n";
    Out += std::string(CriterionName(Paths.Criterion)) + " of " + Paths.Machine + ": " + Plural(Paths.Items, "item", "items") +
           " in " + Plural(Paths.Runs.size(), "run", "runs") + ", " + Plural(Paths.Steps, "step", "steps") +
           " (at least " + std::to_string(Paths.Bound) + " needed)\n";
    return Out;
}

std::string WriteJson(const TPathSet& Paths) {
    std::string Out = "{\"machine\": " + Json(Paths.Machine) + ", \"criterion\": " + Json(CriterionName(Paths.Criterion)) +
                      ", \"items\": " + std::to_string(Paths.Items) + ", \"steps\": " + std::to_string(Paths.Steps) +
                      ", \"bound\": " + std::to_string(Paths.Bound) + ",\n \"runs\": [";
    for (size_t I = 0; I < Paths.Runs.size(); ++I) {
        const TRun& R = Paths.Runs[I];
        Out += std::string(I ? ",\n  " : "\n  ") + "{\"steps\": " + std::to_string(R.Steps()) +
               ", \"ends\": " + (R.EndsByItself ? "true" : "false") + ", \"states\": [";
        for (size_t K = 0; K < R.Entries.size(); ++K) {
            const TEntry& E = R.Entries[K];
            Out += std::string(K ? ", " : "") + "{\"state\": " + Json(E.State->Name());
            if (E.Answer != anNone) Out += std::string(", \"answer\": \"") + AnswerWord(E.Answer) + "\"";
            Out += "}";
        }
        Out += "]";
        if (!R.Takes.empty()) {
            Out += ", \"takes\": [";
            for (size_t K = 0; K < R.Takes.size(); ++K) Out += (K ? ", " : "") + Json(R.Takes[K]);
            Out += "]";
        }
        Out += "}";
    }
    Out += Paths.Runs.empty() ? "],\n \"uncoverable\": [" : "\n ],\n \"uncoverable\": [";
    for (size_t I = 0; I < Paths.Uncoverable.size(); ++I) {
        const TUncoverable& U = Paths.Uncoverable[I];
        Out += std::string(I ? ",\n  " : "\n  ") + "{\"item\": " + Json(U.Item) + ", \"why\": " + Json(U.Why) +
               ", \"refused\": " + (U.Refused ? "true" : "false") + "}";
    }
    Out += Paths.Uncoverable.empty() ? "]}\n" : "\n ]}\n";
    return Out;
}

// Run mode asks at every decision before entering it and lets states pass
// by count: each answer waits for its decision to ask (the states before it
// are let pass first, so the script reads as the run goes), and every state
// of the run is let pass, the last one included.
std::string WritePlay(const TPathSet& Paths, const std::string& CoveragePrefix) {
    std::string Out;
    for (size_t I = 0; I < Paths.Runs.size(); ++I) {
        const TRun& R = Paths.Runs[I];
        std::string Line = "run,start";
        size_t Pending = 0;
        for (const TEntry& E : R.Entries) {
            if (E.Answer == anNone) {
                ++Pending;
                continue;
            }
            // The states before the decision; then it asks.
            if (Pending) Line += ",wait:" + std::to_string(Pending);
            Line += std::string(",answer:") + AnswerWord(E.Answer);
            Pending = 1;  // the decision itself, entered once answered
        }
        if (Pending) Line += ",wait:" + std::to_string(Pending);
        Out += Line + ",coverage:" + CoveragePrefix + std::to_string(I + 1) + ".cov\n";
    }
    return Out;
}

std::string WriteGTest(const TPathSet& Paths, const TTestProgram& Program) {
    const std::string& C = Program.Class;
    std::string Out =
        "// Generated by statmach-paths from " + Program.FormFile + ": one test per run that takes the " +
        CriterionName(Paths.Criterion) + " of " + Paths.Machine +
        ".\n// Do not edit: the build writes it again whenever the form changes.\n"
        "// Each test makes the program's own form class, answers its decisions as the\n"
        "// run says (every other handler is the program's), runs the machine headless\n"
        "// and expects the states the diagram plans, in order, and no exception.\n"
        "#include <gtest/gtest.h>\n\n#include <cstdint>\n#include <deque>\n#include <memory>\n#include <string>\n"
        "#include <vector>\n\n#include \"" + Program.Header +
        "\"\n#include \"platform/Application.h\"\n#include \"platform/backend/Headless.h\"\n"
        "#include \"statmach/Statmach.h\"\n\nnamespace {\n\n"
        "// Time only moves its hands: a handler's pause takes none.\n"
        "class TPathClock : public platform::TClock {\npublic:\n"
        "    void Sleep(uint32_t Milliseconds) override { FNow += Milliseconds; }\n"
        "    uint64_t Now() const override { return FNow; }\n\nprivate:\n    uint64_t FNow = 0;\n};\n\n"
        "class TPathEnvironment : public ::testing::Environment {\npublic:\n"
        "    void SetUp() override {\n"
        "        platform::Application->SetWindowSystem(std::make_unique<platform::THeadlessWindowSystem>());\n"
        "        platform::Application->SetClock(std::make_unique<TPathClock>());\n"
        "        statmach::RegisterStatmachClasses();\n    }\n};\n"
        "[[maybe_unused]] ::testing::Environment* const PathEnvironment =\n"
        "    ::testing::AddGlobalTestEnvironment(new TPathEnvironment);\n\n"
        "// The program's form; its decisions answer as the run says.\n"
        "class TPathForm : public " + C + " {\npublic:\n    using " + C + "::" + C + ";\n\n"
        "    std::deque<bool> Answers;\n"
        "    void Answer(statmach::TStateBoolean* Sender, bool& Result) {\n"
        "        Result = Answers.empty() ? Sender->DefaultState() : Answers.front();\n"
        "        if (!Answers.empty()) Answers.pop_front();\n    }\n";
    std::set<std::string> Handlers;
    for (const auto& [Decision, Handler] : Program.DecisionHandlers) Handlers.insert(Handler);
    for (const std::string& H : Handlers)
        Out += "    void " + H + "(statmach::TStateBoolean* Sender, bool& Result) override { Answer(Sender, Result); }\n";
    Out += "\nprotected:\n    ~TPathForm() override = default;\n};\n\n"
           "// Follows the run: stops it before a state the run does not plan.\n"
           "class TFollow : public statmach::TRunObserver {\npublic:\n"
           "    explicit TFollow(std::vector<std::string> Planned) : FPlanned(std::move(Planned)) {}\n"
           "    std::vector<std::string> Entered;\n    std::string Wrong, Routed;\n\n"
           "    void StateEntering(statmach::TStateMachine* Machine, statmach::TStateControl* State) override {\n"
           "        const size_t At = Entered.size();\n"
           "        if (At < FPlanned.size() && State->Name() == FPlanned[At]) return;\n"
           "        if (At < FPlanned.size() && Wrong.empty())\n"
           "            Wrong = \"after \" + (At ? FPlanned[At - 1] : std::string(\"the start\")) + \" expected \" + FPlanned[At] +\n"
           "                    \", entered \" + State->Name();\n"
           "        Machine->Stop();\n    }\n"
           "    void StateEntered(statmach::TStateMachine*, statmach::TStateControl* State) override {\n"
           "        Entered.push_back(State->Name());\n    }\n"
           "    void ExceptionRouted(statmach::TStateMachine*, statmach::TStateControl* Node, const platform::Exception& E) override {\n"
           "        if (Routed.empty()) Routed = (Node ? Node->Name() + \": \" : std::string()) + E.Message();\n    }\n\n"
           "private:\n    std::vector<std::string> FPlanned;\n};\n\n"
           "void Follow(const std::vector<std::string>& Planned, const std::deque<bool>& Answers) {\n"
           "    TPathForm* Form = nullptr;\n"
           "    platform::Application->CreateForm(Form);\n"
           "    Form->Answers = Answers;\n"
           "    auto* Machine = dynamic_cast<statmach::TStateMachine*>(Form->FindComponent(" +
           Literal(Paths.Machine) + "));\n"
           "    ASSERT_NE(Machine, nullptr);\n";
    // Decisions the program leaves unhandled are answered through their event.
    Out += "    for (int32_t I = 0; I < Form->ComponentCount(); ++I)\n"
           "        if (auto* B = dynamic_cast<statmach::TStateBoolean*>(Form->Components(I)); B && !B->OnEnterState)\n"
           "            B->OnEnterState = [Form](statmach::TStateBoolean* Sender, bool& Result) { Form->Answer(Sender, Result); };\n"
           "    TFollow Follow(Planned);\n"
           "    Machine->AddObserver(&Follow);\n"
           "    Machine->SetActive(false);\n"
           "    Machine->SetState(dynamic_cast<statmach::TStateControl*>(Form->FindComponent(Planned.front())));\n"
           "    try {\n        Machine->Execute();\n"
           "        for (int I = 0; I < 1000 && Machine->Active(); ++I) platform::Application->ProcessMessages();\n"
           "    } catch (const platform::Exception& E) {\n"
           "        ADD_FAILURE() << \"the run raised: \" << E.Message();\n    }\n"
           "    const bool Ended = !Machine->Active();\n"
           "    Machine->RemoveObserver(&Follow);\n"
           "    platform::TObject::Free(Form);\n"
           "    platform::Application->ProcessMessages();\n"
           "    EXPECT_EQ(Follow.Wrong, \"\");\n"
           "    EXPECT_EQ(Follow.Entered, Planned);\n"
           "    EXPECT_EQ(Follow.Routed, \"\") << \"an exception was routed\";\n"
           "    EXPECT_TRUE(Ended) << \"the run did not end\";\n}\n\n} // namespace\n";
    for (size_t I = 0; I < Paths.Runs.size(); ++I) {
        const TRun& R = Paths.Runs[I];
        std::string States, Answers;
        for (size_t K = 0; K < R.Entries.size(); ++K) {
            const TEntry& E = R.Entries[K];
            States += (K ? ", " : "") + Literal(E.State->Name());
            if (E.Answer != anNone) Answers += std::string(Answers.empty() ? "" : ", ") + (E.Answer == anYes ? "true" : "false");
        }
        Out += "\n// " + Plural(R.Steps(), "step", "steps") + "\nTEST(" + C + "Paths, Path" + std::to_string(I + 1) +
               ") {\n    Follow({" + States + "},\n           {" + Answers + "});\n}\n";
    }
    return Out;
}

} // namespace paths
