// The diff and the merge against the truth: random editing sessions played
// by the designer itself (headless) on the demo's form and on forms of the
// corpus. The test knows what each session did, and the diff must tell
// exactly that; undoing everything tells no change; the merge of two
// sessions that touch different components equals playing one after the
// other, byte for byte, and sessions made to collide report exactly the
// components and properties they collide on.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../common/Programs.h"
#include "FormDiff.h"
#include "FormMerge.h"
#include "platform/Encoding.h"
#include "platform/Reflection.h"
#include "platform/Stream/File.h"
#include "statmach/Statmach.h"

using namespace formdiff;
using testing_support::RunProgram;
using testing_support::TRun;

namespace fs = std::filesystem;

namespace {

bool IsState(const std::string& Class) {
    return Class == "TStateNode" || Class == "TStateBoolean" || Class == "TStateTransition" || Class == "TStateLink" ||
           Class == "TStateStart" || Class == "TStateStop";
}
bool IsButton(const std::string& Class) { return Class == "TButton" || Class == "TCheckBox"; }

// What the test knows of each component while a session edits the form.
struct TItem {
    std::string Name, BaseName, Class;
    int32_t Parent = -1;
    bool Alive = true, Added = false, Container = false;
    bool Designed = true;  // a component of the designed form, not kept inside a record the program cannot build
    int Pool = 0;  // which session of a pair may touch it
    int Dx = 0, Dy = 0;
    std::map<std::string, int> Refs, BaseRefs;  // property -> item (-1 none)
    std::string Caption, BaseCaption;
    bool CaptionSet = false;
    std::string Handler, BaseHandler;
    bool HandlerSet = false;
};

std::string CaptionProperty(const TItem& I) { return IsState(I.Class) ? "Hint" : "Caption"; }
// The first event the class publishes; "" for none.
std::string EventProperty(const TItem& I) {
    if (const platform::TClassInfo* C = platform::FindClass(I.Class))
        for (const auto& P : C->Properties())
            if (P->Kind == platform::pkMethod) return P->Name;
    return {};
}

struct TModel {
    std::vector<TItem> Items;
    std::string FormName;

    static TModel Of(const TFormModel& F) {
        TModel M;
        M.FormName = F.Root().Name;
        const auto& P = F.Parts();
        for (size_t I = 1; I < P.size(); ++I) {
            TItem It;
            It.Name = It.BaseName = P[I].Name;
            It.Class = P[I].ClassName;
            It.Parent = P[I].Parent - 1;
            It.Container = !P[I].Record->Children.empty() || P[I].ClassName == "TStateMachine";
            for (int32_t Up = P[I].Parent; Up > 0; Up = P[static_cast<size_t>(Up)].Parent)
                It.Designed = It.Designed && platform::FindClass(P[static_cast<size_t>(Up)].ClassName);
            for (const auto& Prop : P[I].Record->Properties) {
                if (Prop.Value.Type == platform::vaIdent && RoleOf(F, P[I], Prop) == prReference) {
                    const int32_t T = F.Find(Prop.Value.Bytes);
                    It.Refs[Prop.Name] = It.BaseRefs[Prop.Name] = T - 1;
                }
                if (Prop.Name == CaptionProperty(It)) It.Caption = It.BaseCaption = ValueText(Prop.Value);
                if (Prop.Name == EventProperty(It)) It.Handler = It.BaseHandler = Prop.Value.Bytes;
            }
            M.Items.push_back(std::move(It));
        }
        return M;
    }
    bool NameTaken(const std::string& N) const {
        if (platform::SameText(N, FormName)) return true;
        for (const TItem& I : Items)
            if (I.Alive && platform::SameText(I.Name, N)) return true;
        return false;
    }
    // As the designer names a new component of Class.
    std::string UniqueName(const std::string& Class) const {
        for (int N = 1;; ++N)
            if (std::string Name = Class.substr(1) + std::to_string(N); !NameTaken(Name)) return Name;
    }
    // Whether an item of another pool than Pool refers to Target.
    bool ReferencedFromOutside(int Target, int Pool) const {
        for (const TItem& I : Items)
            if (I.Alive && I.Pool != Pool)
                for (const auto& [P, T] : I.Refs)
                    if (T == Target) return true;
        return false;
    }
};

struct TSession {
    std::vector<std::string> Actions;
    size_t Steps = 0;   // undo steps
    size_t Pastes = 0;
};

enum TEditKind { ekCaption, ekHandler, ekRewire, ekRename, ekMove, ekDrop, ekDelete, ekPaste, ekCount };

struct TSessionRules {
    int Pool = -1;             // only items of this pool (-1: any)
    std::string DropClass;     // "" for none
    std::string DropParent;
    bool Paste = true;
    bool Delete = true;
    std::string Tag = "A";     // keeps the names and values of two sessions apart
};

// One random session over M, which it updates as the designer would.
TSession RandomSession(TModel& M, std::mt19937& Rng, const TSessionRules& R, int Edits) {
    TSession S;
    auto Pick = [&](auto Accept) -> int {
        std::vector<int> Ok;
        for (size_t I = 0; I < M.Items.size(); ++I)
            if (M.Items[I].Alive && !M.Items[I].Added && (R.Pool < 0 || M.Items[I].Pool == R.Pool) && Accept(M.Items[I], static_cast<int>(I)))
                Ok.push_back(static_cast<int>(I));
        if (Ok.empty()) return -1;
        return Ok[std::uniform_int_distribution<size_t>(0, Ok.size() - 1)(Rng)];
    };
    auto Editable = [](const TItem& I, int) { return I.Designed && (IsState(I.Class) || IsButton(I.Class)); };
    int Counter = 0;
    int PastesLeft = R.Paste ? 1 : 0;
    for (int E = 0; E < Edits; ++E) {
        const auto Kind = static_cast<TEditKind>(std::uniform_int_distribution<int>(0, ekCount - 1)(Rng));
        const std::string Unique = R.Tag + std::to_string(++Counter);
        if (Kind == ekCaption) {
            const int I = Pick(Editable);
            if (I < 0) continue;
            TItem& It = M.Items[static_cast<size_t>(I)];
            It.Caption = "'Text" + Unique + "'";
            It.CaptionSet = true;
            S.Actions.push_back("set:" + It.Name + "." + CaptionProperty(It) + "=" + It.Caption);
        } else if (Kind == ekHandler) {
            const int I = Pick([&](const TItem& It, int K) { return Editable(It, K) && !EventProperty(It).empty(); });
            if (I < 0) continue;
            TItem& It = M.Items[static_cast<size_t>(I)];
            It.Handler = "Handler" + Unique;
            It.HandlerSet = true;
            S.Actions.push_back("set:" + It.Name + "." + EventProperty(It) + "=" + It.Handler);
        } else if (Kind == ekRewire) {
            const int I = Pick([](const TItem& It, int) { return It.Class == "TStateNode" || It.Class == "TStateBoolean"; });
            if (I < 0) continue;
            TItem& It = M.Items[static_cast<size_t>(I)];
            const std::string Prop = It.Class == "TStateNode" ? "DefaultTransition" : (Rng() % 2 ? "TrueState" : "FalseState");
            const int Current = It.Refs.count(Prop) ? It.Refs[Prop] : -1;
            const int T = Pick([&](const TItem& X, int K) {
                return K != I && K != Current && (X.Class == "TStateNode" || X.Class == "TStateBoolean") && X.Parent == It.Parent;
            });
            if (T < 0) continue;
            It.Refs[Prop] = T;
            S.Actions.push_back("set:" + It.Name + "." + Prop + "=" + M.Items[static_cast<size_t>(T)].Name);
        } else if (Kind == ekRename) {
            const int I = Pick(Editable);
            if (I < 0) continue;
            TItem& It = M.Items[static_cast<size_t>(I)];
            const std::string New = "Renamed" + Unique;
            // Handlers named after it by the default pattern follow.
            const std::string Suffix = EventProperty(It).empty() ? "" : EventProperty(It).substr(2);
            if (!Suffix.empty() && platform::SameText(It.Handler, It.Name + Suffix)) {
                const std::string Old = It.Handler;
                for (TItem& X : M.Items)
                    if (platform::SameText(X.Handler, Old)) X.Handler = New + Suffix;
            }
            S.Actions.push_back("rename:" + It.Name + ":" + New);
            It.Name = New;
        } else if (Kind == ekMove) {
            const int I = Pick(Editable);
            if (I < 0) continue;
            TItem& It = M.Items[static_cast<size_t>(I)];
            S.Actions.push_back("select:" + It.Name);
            const int Presses = std::uniform_int_distribution<int>(1, 3)(Rng);
            for (int K = 0; K < Presses; ++K) {
                static const char* const Keys[] = {"Right", "Left", "Down", "Up"};
                const int Which = static_cast<int>(Rng() % 4);
                S.Actions.push_back(std::string("key:") + Keys[Which]);
                It.Dx += Which == 0 ? 1 : Which == 1 ? -1 : 0;
                It.Dy += Which == 2 ? 1 : Which == 3 ? -1 : 0;
                ++S.Steps;
            }
            continue;
        } else if (Kind == ekDrop) {
            if (R.DropClass.empty()) continue;
            TItem It;
            It.Name = M.UniqueName(R.DropClass);
            It.Class = R.DropClass;
            It.Added = true;
            It.Pool = R.Pool;
            const int X = std::uniform_int_distribution<int>(0, 30)(Rng) * 8, Y = std::uniform_int_distribution<int>(0, 20)(Rng) * 8;
            S.Actions.push_back("drop:" + R.DropClass + ":" + R.DropParent + ":" + std::to_string(X) + ":" + std::to_string(Y));
            M.Items.push_back(std::move(It));
        } else if (Kind == ekDelete) {
            if (!R.Delete) continue;
            const int I = Pick([&](const TItem& It, int K) {
                return Editable(It, K) && !It.Container && (R.Pool < 0 || !M.ReferencedFromOutside(K, R.Pool)) &&
                       [&] {  // never the state a machine starts from
                           for (const TItem& X : M.Items)
                               if (X.Class == "TStateMachine")
                                   for (const auto& [P, T] : X.Refs)
                                       if (T == K) return false;
                           return true;
                       }();
            });
            if (I < 0) continue;
            TItem& It = M.Items[static_cast<size_t>(I)];
            It.Alive = false;
            for (TItem& X : M.Items)
                for (auto& [P, T] : X.Refs)
                    if (T == I) T = -1;
            S.Actions.push_back("select:" + It.Name);
            S.Actions.push_back("key:Delete");
        } else if (Kind == ekPaste) {
            // Last, so that the names of drops are known before any paste.
            if (PastesLeft == 0 || E + 1 < Edits) continue;
            const int I = Pick([](const TItem& It, int) { return IsState(It.Class) && It.Class != "TStateStart"; });
            if (I < 0) continue;
            --PastesLeft;
            S.Actions.push_back("select:" + M.Items[static_cast<size_t>(I)].Name);
            S.Actions.push_back("key:Ctrl+C");
            S.Actions.push_back("key:Ctrl+V");
            ++S.Pastes;
        }
        ++S.Steps;
    }
    return S;
}

// What the diff must say: Name|kind|Property|New, sorted.
std::vector<std::string> Expected(const TModel& M, const std::set<std::string>& Pasted) {
    std::vector<std::string> Out;
    auto NameOf = [&](int T) { return T < 0 ? std::string("(none)") : M.Items[static_cast<size_t>(T)].Name; };
    for (const TItem& I : M.Items) {
        if (I.Added) {
            if (I.Alive) Out.push_back(I.Name + "|added||");
            continue;
        }
        if (!I.Alive) {
            Out.push_back(I.BaseName + "|removed||");
            continue;
        }
        if (I.Name != I.BaseName) Out.push_back(I.Name + "|renamed|Name|" + I.Name);
        std::set<std::string> Props;
        for (const auto& [P, T] : I.Refs) Props.insert(P);
        for (const auto& [P, T] : I.BaseRefs) Props.insert(P);
        for (const std::string& P : Props) {
            const int Was = I.BaseRefs.count(P) ? I.BaseRefs.at(P) : -1, Is = I.Refs.count(P) ? I.Refs.at(P) : -1;
            if (Was != Is) Out.push_back(I.Name + "|reference|" + P + "|" + NameOf(Is));
        }
        if (I.CaptionSet && I.Caption != I.BaseCaption) Out.push_back(I.Name + "|caption|" + CaptionProperty(I) + "|" + I.Caption);
        if (I.HandlerSet && I.Handler != I.BaseHandler) Out.push_back(I.Name + "|event|" + EventProperty(I) + "|" + I.Handler);
        if (I.Dx || I.Dy) Out.push_back(I.Name + "|layout||");
    }
    for (const std::string& P : Pasted) Out.push_back(P + "|added||");
    std::sort(Out.begin(), Out.end());
    return Out;
}

std::vector<std::string> Told(const TFormDiff& D) {
    std::vector<std::string> Out;
    for (const TChange& C : D.Changes) {
        std::string Line = C.Component + "|" + ChangeKindName(C.Kind) + "|";
        if (C.Kind == ckRenamed || C.Kind == ckReference || C.Kind == ckCaption || C.Kind == ckEvent) Line += C.Property + "|" + C.New;
        else Line += "|";
        Out.push_back(Line);
    }
    std::sort(Out.begin(), Out.end());
    return Out;
}

std::string Joined(const std::vector<std::string>& Actions) {
    std::string S;
    for (const std::string& A : Actions) S += (S.empty() ? "" : ",") + A;
    return S;
}

TRun Play(std::string Script, const std::string& File) {
    if (Script.rfind(",", 0) == 0) Script.erase(0, 1);  // a session that found nothing to do
    return RunProgram(STATMACH_DESIGNER_PATH, "--headless --play \"" + Script + "\" " + File);
}

class DiffSessionsTest : public testing_support::FilesTest {
protected:
    static void SetUpTestSuite() { statmach::RegisterStatmachClasses(); }

    // The first few text forms of the corpus with buttons to edit.
    static std::vector<std::string> CorpusForms() {
        std::vector<std::string> Out;
        const fs::path Dir = fs::path(STATMACH_CORPUS_DIR) / "text";
        if (!fs::exists(Dir)) return Out;
        std::vector<fs::path> Files;
        for (const auto& E : fs::directory_iterator(Dir)) Files.push_back(E.path());
        std::sort(Files.begin(), Files.end());
        for (const fs::path& F : Files) {
            try {
                const TFormModel M = TFormModel::Read(platform::ReadWholeFile(F.string()));
                int Buttons = 0;
                for (const TItem& I : TModel::Of(M).Items) Buttons += I.Designed && IsButton(I.Class);
                if (Buttons >= 3) Out.push_back(F.string());
            } catch (const platform::Exception&) {
            }
            if (Out.size() == 3) break;
        }
        return Out;
    }

    // Plays random sessions on Form and checks what the diff tells against what was done.
    void CheckSessions(const std::string& Form, const std::string& DropClass, const std::string& DropParent, unsigned Seed,
                       int Sessions) {
        const std::string BaseData = platform::ReadWholeFile(Form);
        const TFormModel Base = TFormModel::Read(BaseData);
        for (int K = 0; K < Sessions; ++K) {
            std::mt19937 Rng(Seed + static_cast<unsigned>(K));
            TModel M = TModel::Of(Base);
            TSessionRules Rules;
            Rules.DropClass = DropClass;
            Rules.DropParent = DropParent;
            Rules.Tag = "S" + std::to_string(K) + "x";
            const TSession S = RandomSession(M, Rng, Rules, 8);
            const std::string Out = Path("edited" + std::to_string(K) + ".dfm");
            const std::string Script = Joined(S.Actions);
            SCOPED_TRACE(Form + ": " + Script);
            const TRun R = Play(Script + ",save:" + Out, Form);
            ASSERT_EQ(R.Status, 0) << R.Err;
            const TFormModel Edited = TFormModel::Read(platform::ReadWholeFile(Out));
            // The pasted copies: whatever the test did not name itself.
            std::set<std::string> Pasted;
            for (const TPart& P : Edited.Parts()) {
                if (&P == &Edited.Parts()[0]) continue;
                bool Known = false;
                for (const TItem& I : M.Items) Known = Known || (I.Alive && platform::SameText(I.Name, P.Name));
                if (!Known) Pasted.insert(P.Name);
            }
            EXPECT_EQ(Pasted.size(), S.Pastes);
            EXPECT_EQ(Told(DiffForms(Base, Edited)), Expected(M, Pasted));
            // Undoing every step tells no change, the layout included.
            std::string Undo;
            for (size_t U = 0; U < S.Steps; ++U) Undo += ",undo";
            const std::string Back = Path("undone" + std::to_string(K) + ".dfm");
            const TRun R2 = Play(Script + Undo + ",save:" + Back, Form);
            ASSERT_EQ(R2.Status, 0) << R2.Err;
            EXPECT_EQ(Told(DiffForms(Base, TFormModel::Read(platform::ReadWholeFile(Back)))), std::vector<std::string>{});
        }
    }
};

TEST_F(DiffSessionsTest, DemoSessionsAreToldExactly) { CheckSessions(STATMACH_DEMO_DFM, "TStateNode", "StateMachine1", 1000, 12); }

TEST_F(DiffSessionsTest, CorpusSessionsAreToldExactly) {
    const std::vector<std::string> Forms = CorpusForms();
    if (Forms.empty()) GTEST_SKIP() << "the form corpus is not beside the repository";
    for (const std::string& F : Forms) {
        const TFormModel M = TFormModel::Read(platform::ReadWholeFile(F));
        CheckSessions(F, "TButton", M.Root().Name, 2000, 3);
    }
}

// Two sessions from the demo's form on different halves of it: the merge
// equals playing one after the other, to the byte.
TEST_F(DiffSessionsTest, MergeOfSessionsOnDifferentComponentsEqualsPlayingBoth) {
    const std::string Form = STATMACH_DEMO_DFM;
    const TFormModel Base = TFormModel::Read(platform::ReadWholeFile(Form));
    for (unsigned K = 0; K < 10; ++K) {
        std::mt19937 Rng(3000 + K);
        TModel M = TModel::Of(Base);
        for (TItem& I : M.Items) I.Pool = static_cast<int>(Rng() % 2);
        TSessionRules A, B;
        A.Pool = 0;
        A.DropClass = "TStateNode";
        A.DropParent = "StateMachine1";
        A.Paste = false;
        A.Tag = "A";
        B = A;
        B.Pool = 1;
        B.DropClass = "TStateStop";  // a class neither the base nor the other side names new components of
        B.Tag = "B";
        TModel MA = M, MB = M;
        const TSession SA = RandomSession(MA, Rng, A, 6);
        const TSession SB = RandomSession(MB, Rng, B, 6);
        const std::string Ours = Path("ours.dfm"), Theirs = Path("theirs.dfm"), Both = Path("both.dfm"), Merged = Path("merged.dfm");
        SCOPED_TRACE(Joined(SA.Actions) + " | " + Joined(SB.Actions));
        for (const auto& [Script, Out] : {std::pair{Joined(SA.Actions), Ours}, {Joined(SB.Actions), Theirs},
                                          {Joined(SA.Actions) + "," + Joined(SB.Actions), Both}}) {
            const TRun R = Play(Script + ",save:" + Out, Form);
            ASSERT_EQ(R.Status, 0) << R.Err;
        }
        const TRun R = RunProgram(STATMACH_MERGE_PATH, Form + " " + Ours + " " + Theirs + " -o " + Merged);
        ASSERT_EQ(R.Status, 0) << R.Err << (R.Lines.empty() ? "" : R.Lines[0]);
        EXPECT_EQ(platform::ReadWholeFile(Merged), platform::ReadWholeFile(Both));
        // It passes the checks without errors the sequence does not have.
        const TRun CM = RunProgram(STATMACH_CHECK_PATH, Merged), CB = RunProgram(STATMACH_CHECK_PATH, Both);
        EXPECT_EQ(CM.Status, CB.Status);
    }
}

// Sessions made to collide: one caption set two ways, a state removed on one
// side and changed on the other, a state of one class dropped on both sides.
TEST_F(DiffSessionsTest, CollidingSessionsReportExactlyTheirConflicts) {
    const std::string Form = STATMACH_DEMO_DFM;
    const TFormModel Base = TFormModel::Read(platform::ReadWholeFile(Form));
    for (unsigned K = 0; K < 4; ++K) {
        std::mt19937 Rng(4000 + K);
        TModel M = TModel::Of(Base);
        // The colliding components stay out of both random sessions.
        const std::set<std::string> Kept = {"StateNode2", "StateNodeReset"};
        for (TItem& I : M.Items) I.Pool = Kept.count(I.Name) ? 2 : static_cast<int>(Rng() % 2);
        TSessionRules A, B;
        A.Pool = 0;
        A.Paste = false;
        A.Tag = "A";
        B = A;
        B.Pool = 1;
        B.Tag = "B";
        TModel MA = M, MB = M;
        TSession SA = RandomSession(MA, Rng, A, 5);
        TSession SB = RandomSession(MB, Rng, B, 5);
        SA.Actions.insert(SA.Actions.end(), {"set:StateNode2.Hint='Ours'", "set:StateNodeReset.Hint='Again'", "drop:TStateStop:StateMachine1:8:8"});
        SB.Actions.insert(SB.Actions.end(), {"set:StateNode2.Hint='Theirs'", "select:StateNodeReset", "key:Delete",
                                             "drop:TStateStop:StateMachine1:200:200"});
        const std::string Ours = Path("ours.dfm"), Theirs = Path("theirs.dfm"), Merged = Path("merged.dfm");
        SCOPED_TRACE(Joined(SA.Actions) + " | " + Joined(SB.Actions));
        for (const auto& [Script, Out] : {std::pair{Joined(SA.Actions), Ours}, {Joined(SB.Actions), Theirs}}) {
            const TRun Played = Play(Script + ",save:" + Out, Form);
            ASSERT_EQ(Played.Status, 0) << Played.Err;
        }
        const TRun R = RunProgram(STATMACH_MERGE_PATH, Form + " " + Ours + " " + Theirs + " -o " + Merged);
        EXPECT_EQ(R.Status, 1) << R.Err;
        std::vector<std::string> Lines = R.Lines;
        std::sort(Lines.begin(), Lines.end());
        ASSERT_EQ(Lines.size(), 3u);
        EXPECT_EQ(Lines[0].rfind("conflict: StateNode2: Hint: ", 0), 0u) << Lines[0];
        EXPECT_EQ(Lines[1].rfind("conflict: StateNodeReset: (removed): ", 0), 0u) << Lines[1];
        EXPECT_EQ(Lines[2].rfind("conflict: StateStop1: (added): ", 0), 0u) << Lines[2];
        // Our side holds for them: the merge against ours tells only their other edits.
        const TFormModel Out = TFormModel::Read(platform::ReadWholeFile(Merged));
        EXPECT_NE(Out.Find("StateNodeReset"), -1);
        EXPECT_EQ(Out.Parts()[static_cast<size_t>(Out.Find("StateNode2"))].Record->Properties.size(),
                  TFormModel::Read(platform::ReadWholeFile(Ours)).Parts()[static_cast<size_t>(TFormModel::Read(platform::ReadWholeFile(Ours)).Find("StateNode2"))].Record->Properties.size());
    }
}

TEST_F(DiffSessionsTest, ProgramTellsStatusAndFormats) {
    const std::string Form = STATMACH_DEMO_DFM;
    const std::string Edited = Path("edited.dfm"), Binary = Path("binary.dfm"), Picture = Path("marked.png");
    ASSERT_EQ(Play("set:StateBoolean1.FalseState=StateNodeReset,select:StateNode2,key:Right,save:" + Edited, Form).Status, 0);
    {
        std::ofstream(Binary, std::ios::binary) << platform::TextFormToBinary(platform::ReadWholeFile(Form));
    }
    const TRun Same = RunProgram(STATMACH_DIFF_PATH, Form + " " + Binary);
    EXPECT_EQ(Same.Status, 0) << Same.Err;
    EXPECT_TRUE(Same.Lines.empty());
    const TRun Text = RunProgram(STATMACH_DIFF_PATH, Form + " " + Edited);
    EXPECT_EQ(Text.Status, 1);
    EXPECT_EQ(Text.Lines, (std::vector<std::string>{"StateBoolean1: FalseState StateLink1 -> StateNodeReset",
                                                    "(1 component laid out anew; --layout shows how)"}));
    const TRun Layout = RunProgram(STATMACH_DIFF_PATH, "--layout " + Form + " " + Edited);
    EXPECT_EQ(Layout.Lines, (std::vector<std::string>{"StateNode2: moved +1,+0", "StateBoolean1: FalseState StateLink1 -> StateNodeReset"}));
    const TRun Json = RunProgram(STATMACH_DIFF_PATH, "--format json " + Form + " " + Edited);
    EXPECT_EQ(Json.Status, 1);
    ASSERT_GE(Json.Lines.size(), 2u);
    EXPECT_NE(Json.Lines[1].find("\"kind\":\"reference\""), std::string::npos);
    const TRun Drawn = RunProgram(STATMACH_DIFF_PATH, "-o " + Picture + " " + Form + " " + Edited);
    EXPECT_EQ(Drawn.Status, 1) << Drawn.Err;
    EXPECT_TRUE(fs::exists(Picture));
    EXPECT_EQ(RunProgram(STATMACH_DIFF_PATH, Form + " " + Path("missing.dfm")).Status, 2);
    EXPECT_EQ(RunProgram(STATMACH_DIFF_PATH, "--format yaml " + Form + " " + Edited).Status, 2);
    EXPECT_EQ(RunProgram(STATMACH_DIFF_PATH, Form).Status, 2);
}

} // namespace
