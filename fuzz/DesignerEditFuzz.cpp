// Random editing sessions against the headless designer: the input chooses a
// form to start from and a run of actions (presses, moves and releases on
// handles, lines and empty space, drops of every palette class, property
// sets with good and bad values, keys, undo and redo at any point), written
// as the designer's own --play script. After every action and at the end the
// promises users rely on are checked (tools/designer/Check.h); a broken one
// prints the form and the script, which replays with
//   statmach-designer --headless --check --play 'SCRIPT' FORM
// and stops the fuzzer. With DESIGNER_FUZZ_ECHO set, the form and each action
// go to stderr as they are played (for a sanitizer's finding, which stops
// the run before the script can be printed). The diagram checks read the
// form each session leaves.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "EditPromises.h"
#include "Play.h"
#include "Session.h"
#include "platform/Application.h"
#include "platform/Reflection.h"
#include "platform/backend/Headless.h"
#include "statmach/Statmach.h"

using namespace platform;

namespace {

struct TStartForm {
    std::string Name;
    std::string Data;  // empty: a new form
};

std::vector<TStartForm>& StartForms() {
    static std::vector<TStartForm> Forms;
    return Forms;
}

std::string ReadFile(const std::filesystem::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

void Setup() {
    Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
    designer::RegisterPalette();
    auto& Forms = StartForms();
    Forms.push_back({"(new form)", ""});
    const std::filesystem::path Source = STATMACH_SOURCE_DIR;
    // A machine with every kind of state, wired, beside a panel with the
    // standard controls; a machine inside a panel (two levels to drop into).
    for (const char* Name : {"tests/data/designer/every-kind.dfm", "tests/data/designer/nested.dfm"})
        Forms.push_back({Name, ReadFile(Source / Name)});
    Forms.push_back({"demo/Unit1.dfm", ReadFile(Source / "demo/Unit1.dfm")});
    std::error_code Ignored;
    for (const char* Kind : {"text", "binary"}) {
        std::vector<std::filesystem::path> Files;
        for (const auto& E : std::filesystem::directory_iterator(Source / "../shared/corpus/forms" / Kind, Ignored))
            Files.push_back(E.path());
        std::sort(Files.begin(), Files.end());
        for (const auto& F : Files) Forms.push_back({F.string(), ReadFile(F)});
    }
}

const std::vector<std::string>& PaletteClasses() {
    static std::vector<std::string> Classes = [] {
        std::vector<std::string> C;
        for (const designer::TPalettePage& P : designer::Palette())
            C.insert(C.end(), P.Classes.begin(), P.Classes.end());
        C.push_back("TForm");     // not on the palette
        C.push_back("TNoSuch");   // not a class
        return C;
    }();
    return Classes;
}

const char* const KeyNames[] = {"Delete", "Left",    "Right",    "Up",     "Down",   "Shift+Left", "Shift+Right",
                                "Shift+Up", "Shift+Down", "Escape", "Tab",  "Enter",  "Ctrl+C",     "Ctrl+X",
                                "Ctrl+V", "Ctrl+Z",  "Ctrl+Y",   "Ctrl+A", "Alt+Left"};

// One editing session, generated as it goes from what the form holds now.
class TEditor {
public:
    TEditor(FuzzedDataProvider& In, designer::TSession& Session) : FIn(In), FSession(Session) {}

    // What a script can name: the form and every named component (a binary
    // form may hold unnamed ones; no action can point at those).
    std::vector<TComponent*> Components() const {
        TForm* Form = FSession.Form();
        std::vector<TComponent*> All{Form};
        for (int32_t I = 0; I < Form->ComponentCount(); ++I)
            if (!Form->Components(I)->Name().empty()) All.push_back(Form->Components(I));
        return All;
    }
    template <class T>
    std::vector<T*> All() const {
        std::vector<T*> Out;
        for (TComponent* C : Components())
            if (auto* Typed = dynamic_cast<T*>(C)) Out.push_back(Typed);
        return Out;
    }
    template <class T>
    T* Pick(const std::vector<T*>& From) {
        if (From.empty()) return nullptr;
        return From[FIn.ConsumeIntegralInRange<size_t>(0, From.size() - 1)];
    }
    const std::string& PickName(const std::vector<std::string>& From) {
        return From[FIn.ConsumeIntegralInRange<size_t>(0, From.size() - 1)];
    }
    // Sizes may be negative or huge: the range is taken as it comes.
    int32_t Coordinate(int64_t Low, int64_t High) {
        if (High < Low) std::swap(Low, High);
        return static_cast<int32_t>(std::clamp<int64_t>(FIn.ConsumeIntegralInRange<int64_t>(Low, High), INT32_MIN, INT32_MAX));
    }

    // A point on a control: anywhere near it, on a grab handle, or on a
    // connector between two states, as NAME:X:Y in that control's client.
    std::string Where() {
        switch (FIn.ConsumeIntegralInRange(0, 2)) {
        case 1: {
            auto* C = Pick(All<TControl>());
            if (!C) break;
            int64_t X = int64_t{C->Width()} * FIn.ConsumeIntegralInRange(0, 2) / 2 + Coordinate(-3, 3);
            int64_t Y = int64_t{C->Height()} * FIn.ConsumeIntegralInRange(0, 2) / 2 + Coordinate(-3, 3);
            return C->Name() + ":" + std::to_string(X) + ":" + std::to_string(Y);
        }
        case 2: {
            auto* S = Pick(All<statmach::TStateControl>());
            if (!S || !S->Parent() || S->ConnectorCount() == 0) break;
            statmach::TStateConnector* Line = S->Connectors(FIn.ConsumeIntegralInRange(0, S->ConnectorCount() - 1));
            if (!Line->Source() || !Line->Target()) break;
            TRect A = Line->Source()->BoundsRect(), B = Line->Target()->BoundsRect();
            int32_t T = FIn.ConsumeIntegralInRange(1, 3);
            int32_t X = (A.Left + A.Right) / 2 + ((B.Left + B.Right) / 2 - (A.Left + A.Right) / 2) * T / 4;
            int32_t Y = (A.Top + A.Bottom) / 2 + ((B.Top + B.Bottom) / 2 - (A.Top + A.Bottom) / 2) * T / 4;
            return S->Parent()->Name() + ":" + std::to_string(X + Coordinate(-4, 4)) + ":" +
                   std::to_string(Y + Coordinate(-4, 4));
        }
        default: break;
        }
        auto* C = Pick(All<TControl>());
        return C->Name() + ":" + std::to_string(Coordinate(-10, int64_t{C->Width()} + 10)) + ":" +
               std::to_string(Coordinate(-10, int64_t{C->Height()} + 10));
    }

    std::string Value(TComponent* Owner, const TPropInfo& P) {
        const bool Good = FIn.ConsumeIntegralInRange(0, 3) != 0;
        switch (P.Kind) {
        case pkInteger: {
            static const char* const Odd[] = {"2147483647", "-2147483648", "99999999999", "12.5", "'x'", "clRed",
                                              "[]",         "nil",         "-0",          "crHandPoint"};
            if (!Good) return FIn.PickValueInArray(Odd);
            return std::to_string(FIn.ConsumeIntegralInRange<int32_t>(-50, 700));
        }
        case pkBool: return Good ? FIn.PickValueInArray({"True", "False"}) : FIn.PickValueInArray({"1", "'x'", "Maybe"});
        case pkEnum:
            if (!Good || !P.Enum || P.Enum->Names.empty()) return FIn.PickValueInArray({"xyz", "0", "[]", "'a'"});
            return PickName(P.Enum->Names);
        case pkSet: {
            if (!Good || !P.Enum) return FIn.PickValueInArray({"[bogus]", "xyz", "[", "[a, a]"});
            std::string S = "[";
            for (const std::string& N : P.Enum->Names)
                if (FIn.ConsumeBool()) S += (S.size() > 1 ? ", " : "") + N;
            return S + "]";
        }
        case pkString:
            return Good ? FIn.PickValueInArray({"'Hello'", "''", "'a, b'", "'Line'#13#10'two'", "'It''s'"})
                        : FIn.PickValueInArray({"Hello", "12", "#99999", "'a' + 5"});
        case pkComponent: {
            if (!Good) return FIn.PickValueInArray({"nil", "Nobody", "'x'", "12"});
            TComponent* C = Pick(Components());
            return C == Owner && FIn.ConsumeBool() ? "nil" : C->Name();
        }
        case pkMethod:
            return FIn.PickValueInArray({"Button1Click", "StateNode1EnterState", "NoSuchMethod", "''", "nil"});
        case pkClass: break;
        }
        return "0";
    }

    // NAME.PROPERTY=VALUE for a published property of a component of the form.
    std::string Assignment() {
        TComponent* C = Pick(Components());
        const auto& Props = C->ClassType().Properties();
        if (Props.empty()) return C->Name() + ".Tag=1";
        const TPropInfo* P = Props[FIn.ConsumeIntegralInRange<size_t>(0, Props.size() - 1)].get();
        std::string Name = P->Name;
        if (P->Kind == pkClass) {
            // A property of the owned object: Font.Height and the like.
            const auto& Inner = P->RefClass->Properties();
            if (Inner.empty()) return C->Name() + ".Tag=1";
            P = Inner[FIn.ConsumeIntegralInRange<size_t>(0, Inner.size() - 1)].get();
            Name += "." + P->Name;
        }
        return C->Name() + "." + Name + "=" + Value(C, *P);
    }

    // The next action or few, as script text.
    std::vector<std::string> Next() {
        switch (FIn.ConsumeIntegralInRange(0, 13)) {
        case 0: return {"press:" + Where()};
        case 1: return {"move:" + Where()};
        case 2: return {"release:" + Where()};
        case 3: return {"click:" + Where()};
        case 4: return {"shiftclick:" + Where()};
        case 5: return {std::string("key:") + FIn.PickValueInArray(KeyNames)};
        case 6: return {"select:" + Pick(Components())->Name()};
        case 7: {
            auto* Parent = Pick(All<TWinControl>());
            return {"drop:" + PickName(PaletteClasses()) + ":" + Parent->Name() + ":" +
                    std::to_string(Coordinate(-20, int64_t{Parent->Width()} + 20)) + ":" +
                    std::to_string(Coordinate(-20, int64_t{Parent->Height()} + 20))};
        }
        case 8:
        case 9: return {"set:" + Assignment()};
        case 10: return {"undo"};
        case 11: return {"redo"};
        case 12: {
            // A whole drag: press, a move or two, release.
            std::vector<std::string> Drag{"press:" + Where()};
            for (int I = FIn.ConsumeIntegralInRange(1, 3); I > 0; --I) Drag.push_back("move:" + Where());
            Drag.push_back("release:" + Where());
            return Drag;
        }
        default: {
            // A state taken away while a line is being dragged.
            std::vector<std::string> Out{"press:" + Where(), "move:" + Where()};
            if (auto* S = Pick(All<statmach::TStateControl>())) Out.push_back("select:" + S->Name());
            Out.push_back(FIn.ConsumeBool() ? "key:Delete" : "key:Ctrl+X");
            Out.push_back(FIn.ConsumeBool() ? "release:" + Where() : "key:Ctrl+Z");
            return Out;
        }
        }
    }

private:
    FuzzedDataProvider& FIn;
    designer::TSession& FSession;
};

[[noreturn]] void Broken(const TStartForm& Form, const std::string& Script, const std::string& What) {
    std::fprintf(stderr, "\n== the designer broke a promise ==\nform: %s\nscript: %s\n%s\n", Form.Name.c_str(),
                 Script.c_str(), What.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static bool Ready = (Setup(), true);
    (void)Ready;
    FuzzedDataProvider In(Data, Size);
    const TStartForm& Start = StartForms()[In.ConsumeIntegralInRange<size_t>(0, StartForms().size() - 1)];
    static const bool Echo = std::getenv("DESIGNER_FUZZ_ECHO") != nullptr;
    if (Echo) std::fprintf(stderr, "form: %s\n", Start.Name.c_str());
    {
        designer::TSession Session;
        bool Opened = true;
        if (!Start.Data.empty()) {
            try {
                Session.OpenData(Start.Data, Start.Name);
            } catch (const Exception&) {
                Opened = false;  // a corpus form the reader refuses: nothing to edit
            }
        }
        if (Opened && Session.Form()->Name().empty()) Opened = false;  // nothing a script could name
        if (Opened) {
            Application->ProcessMessages();
            designer::TEditCheck Check(Session);
            TEditor Editor(In, Session);
            std::string Script;
            for (int Count = 0; Count < 24 && In.remaining_bytes() > 0; ++Count) {
                for (const std::string& Text : Editor.Next()) {
                    Script += (Script.empty() ? "" : ",") + Text;
                    if (Echo) std::fprintf(stderr, "action: %s\n", Text.c_str());
                    std::vector<designer::TAction> Actions;
                    std::string Error;
                    if (!designer::ParseActions(Text, Actions, Error)) Broken(Start, Script, "unplayable: " + Error);
                    for (const designer::TAction& A : Actions)
                        if (std::string What = Check.Step(A); !What.empty()) Broken(Start, Script, What);
                }
            }
            // Whatever the session made of the diagram, the checks read it without harm.
            (void)statmach::CheckForm(Session.Form(), &Session.Designer().Stored());
            if (std::string What = Check.Finish(); !What.empty()) Broken(Start, Script, "at the end: " + What);
        }
    }
    Application->ProcessMessages();
    Application->Reset();
    return 0;
}
