#include "Play.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>

#include "Simulation.h"
#include "platform/Application.h"
#include "platform/Graphics/Png.h"

namespace designer {

using namespace platform;

namespace {

std::vector<std::string> SplitColons(const std::string& S) {
    std::vector<std::string> Out;
    size_t Start = 0;
    for (size_t I = 0; I <= S.size(); ++I)
        if (I == S.size() || S[I] == ':') {
            Out.push_back(S.substr(Start, I - Start));
            Start = I + 1;
        }
    return Out;
}

bool IsNumber(const std::string& S) {
    if (S.empty()) return false;
    char* End = nullptr;
    std::strtol(S.c_str(), &End, 10);
    return *End == 0;
}

struct TKeyName {
    const char* Name;
    WPARAM Key;
};
const TKeyName Keys[] = {{"Delete", VK_DELETE}, {"Left", VK_LEFT},     {"Right", VK_RIGHT}, {"Up", VK_UP},
                         {"Down", VK_DOWN},     {"Escape", VK_ESCAPE}, {"Tab", VK_TAB},     {"Enter", VK_RETURN},
                         {"Space", VK_SPACE}};

// "Shift+Right", "Ctrl+Z": the key and its modifiers.
bool ParseKey(const std::string& Text, WPARAM& Key, TShiftState& Shift) {
    std::string Rest = Text;
    Shift = {};
    for (;;) {
        if (Rest.rfind("Shift+", 0) == 0) {
            Shift.Include(ssShift);
            Rest = Rest.substr(6);
        } else if (Rest.rfind("Ctrl+", 0) == 0) {
            Shift.Include(ssCtrl);
            Rest = Rest.substr(5);
        } else if (Rest.rfind("Alt+", 0) == 0) {
            Shift.Include(ssAlt);
            Rest = Rest.substr(4);
        } else {
            break;
        }
    }
    for (const TKeyName& K : Keys)
        if (Rest == K.Name) {
            Key = K.Key;
            return true;
        }
    if (Rest.size() == 1 && std::isalnum(static_cast<unsigned char>(Rest[0]))) {
        Key = static_cast<WPARAM>(std::toupper(static_cast<unsigned char>(Rest[0])));
        return true;
    }
    return false;
}

// What a message quotes of an action: one line, cut where it runs long.
std::string OneLine(const std::string& Text) {
    constexpr size_t Most = 60;
    std::string Out;
    for (char C : Text) Out += C == '\n' || C == '\r' || C == '\t' ? ' ' : C;
    if (Out.size() > Most) Out = Out.substr(0, Most - 3) + "...";
    return Out;
}

THeadlessWindowSystem& Headless() { return dynamic_cast<THeadlessWindowSystem&>(Application->WindowSystem()); }

} // namespace

bool ParseActions(const std::string& Script, std::vector<TAction>& Out, std::string& Error) {
    std::vector<std::string> Parts;
    std::string Current;
    int Depth = 0;
    bool Quoted = false;
    for (char C : Script) {
        if (C == '\'') Quoted = !Quoted;
        if (!Quoted && (C == '(' || C == '[' || C == '<' || C == '{')) ++Depth;
        if (!Quoted && (C == ')' || C == ']' || C == '>' || C == '}')) --Depth;
        if (C == ',' && !Quoted && Depth <= 0) {
            Parts.push_back(Current);
            Current.clear();
            continue;
        }
        Current += C;
    }
    Parts.push_back(Current);
    for (const std::string& P : Parts) {
        TAction A;
        A.Text = P;
        size_t Colon = P.find(':');
        A.Verb = P.substr(0, Colon);
        std::string Rest = Colon == std::string::npos ? "" : P.substr(Colon + 1);
        if (A.Verb == "set" || A.Verb == "open" || A.Verb == "save" || A.Verb == "snapshot" || A.Verb == "key" ||
            A.Verb == "select") {
            if (Rest.empty()) {
                Error = "the action '" + P + "' needs a value";
                return false;
            }
            A.Args = {Rest};
            if (A.Verb == "key") {
                WPARAM K;
                TShiftState S;
                if (!ParseKey(Rest, K, S)) {
                    Error = "unknown key in '" + P + "'";
                    return false;
                }
            }
        } else if (A.Verb == "press" || A.Verb == "move" || A.Verb == "release" || A.Verb == "click" ||
                   A.Verb == "shiftclick" || A.Verb == "rightclick" || A.Verb == "middleclick") {
            A.Args = SplitColons(Rest);
            if (A.Args.size() != 3 || !IsNumber(A.Args[1]) || !IsNumber(A.Args[2])) {
                Error = "'" + P + "' is not " + A.Verb + ":NAME:X:Y";
                return false;
            }
        } else if (A.Verb == "drop") {
            A.Args = SplitColons(Rest);
            if (A.Args.size() != 4 || !IsNumber(A.Args[2]) || !IsNumber(A.Args[3])) {
                Error = "'" + P + "' is not drop:CLASS:PARENT:X:Y";
                return false;
            }
        } else if (A.Verb == "answer") {
            if (Rest != "yes" && Rest != "no") {
                Error = "'" + P + "' is not answer:yes or answer:no";
                return false;
            }
            A.Args = {Rest};
        } else if (A.Verb == "wait") {
            if (!IsNumber(Rest) || std::atol(Rest.c_str()) < 1) {
                Error = "'" + P + "' is not wait:N with N a number of states from 1";
                return false;
            }
            A.Args = {Rest};
        } else if (A.Verb == "break" || A.Verb == "coverage" || A.Verb == "opencoverage") {
            if (Rest.empty()) {
                Error = "the action '" + P + "' needs a value";
                return false;
            }
            A.Args = {Rest};
        } else if (A.Verb == "undo" || A.Verb == "redo" || A.Verb == "close" || A.Verb == "run" || A.Verb == "start" ||
                   A.Verb == "stop" || A.Verb == "continue" || A.Verb == "step" || A.Verb == "design") {
            if (!Rest.empty()) {
                Error = "the action '" + A.Verb + "' takes no value";
                return false;
            }
        } else {
            Error = "unknown action '" + P + "'";
            return false;
        }
        Out.push_back(std::move(A));
    }
    return true;
}

int Play(TSession& Session, const std::vector<TAction>& Actions, std::ostream& Errors, size_t* Refused) {
    TCustomForm* Form = Session.Form();
    size_t Refusals = 0;
    auto Refuse = [&](const TAction& A, const std::string& Why) {
        ++Refusals;
        Errors << "statmach-designer: refused '" << OneLine(A.Text) << "': " << OneLine(Why) << "\n";
    };
    auto Settle = [&] {
        Application->ProcessMessages();
        Session.Poll();
    };
    auto Point = [&](const TAction& A, TPoint& Out) {
        TComponent* C = Session.Find(A.Args[0]);
        auto* Control = dynamic_cast<TControl*>(C);
        if (!Control) {
            Errors << "statmach-designer: " << A.Text << ": there is no control " << A.Args[0] << "\n";
            return false;
        }
        TPoint Local{std::atoi(A.Args[1].c_str()), std::atoi(A.Args[2].c_str())};
        Out = Control == Form ? Local : Control->ClientToForm(Local);
        return true;
    };
    for (const TAction& A : Actions) {
        Form = Session.Form();
        TPoint P;
        if (A.Verb == "rightclick" || A.Verb == "middleclick") {
            if (!Point(A, P)) return 2;
            const TMouseButton Button = A.Verb == "rightclick" ? mbRight : mbMiddle;
            Headless().MouseDown(Form, P.X, P.Y, Button);
            Settle();
            Headless().MouseUp(Form, P.X, P.Y, Button);
            Settle();
        } else if (A.Verb == "press" || A.Verb == "move" || A.Verb == "release" || A.Verb == "click" || A.Verb == "shiftclick") {
            if (!Point(A, P)) return 2;
            TShiftState Shift = A.Verb == "shiftclick" ? TShiftState{ssShift} : TShiftState{};
            if (A.Verb == "press" || A.Verb == "click" || A.Verb == "shiftclick") {
                Headless().MouseDown(Form, P.X, P.Y, mbLeft, Shift);
                Settle();
            }
            if (A.Verb == "move") {
                Headless().MouseMove(Form, P.X, P.Y, {ssLeft});
                Settle();
            }
            if (A.Verb == "release" || A.Verb == "click" || A.Verb == "shiftclick") {
                Headless().MouseUp(Form, P.X, P.Y, mbLeft, Shift);
                Settle();
            }
        } else if (A.Verb == "key") {
            WPARAM K = 0;
            TShiftState S;
            ParseKey(A.Args[0], K, S);
            Headless().Key(Form, K, S);
            Settle();
        } else if (A.Verb == "select") {
            TComponent* C = Session.Find(A.Args[0]);
            if (!C) {
                Errors << "statmach-designer: " << A.Text << ": there is no component " << A.Args[0] << "\n";
                return 2;
            }
            Session.Designer().Select(C);
            Settle();
        } else if (A.Verb == "drop") {
            auto* Parent = dynamic_cast<TWinControl*>(Session.Find(A.Args[1]));
            if (!Parent) {
                Errors << "statmach-designer: " << A.Text << ": there is no window " << A.Args[1] << "\n";
                return 2;
            }
            const size_t Said = Session.ErrorCount();
            if (!Session.Designer().AddComponent(A.Args[0], Parent, {std::atoi(A.Args[2].c_str()), std::atoi(A.Args[3].c_str())}))
                Refuse(A, Session.ErrorCount() != Said ? Session.LastError() : "nothing was added");
            Settle();
        } else if (A.Verb == "set") {
            try {
                Session.SetProperty(A.Args[0]);
            } catch (const Exception& E) {
                Session.Error(E.Message());
                Refuse(A, E.Message());
            }
            Settle();
        } else if (A.Verb == "undo" || A.Verb == "redo") {
            if (A.Verb == "undo")
                Session.Designer().Undo();
            else
                Session.Designer().Redo();
            Settle();
        } else if (A.Verb == "open" || A.Verb == "save") {
            try {
                if (A.Verb == "open") {
                    Session.Open(A.Args[0]);
                } else {
                    Session.Save(A.Args[0]);
                }
            } catch (const Exception& E) {
                Session.Error(E.Message());
                Errors << "statmach-designer: " << A.Args[0] << ": " << E.Message() << "\n";
                return 1;
            }
            Settle();
        } else if (A.Verb == "run") {
            try {
                Session.Run();
            } catch (const Exception& E) {
                Session.Error(E.Message());
                Errors << "statmach-designer: run: " << E.Message() << "\n";
                return 1;
            }
            Settle();
        } else if (A.Verb == "start" || A.Verb == "stop" || A.Verb == "continue" || A.Verb == "step" ||
                   A.Verb == "answer" || A.Verb == "break" || A.Verb == "wait") {
            TSimulation* Sim = Session.Simulation();
            if (!Sim) {
                Errors << "statmach-designer: " << A.Text << ": not in Run mode (run first)\n";
                return 2;
            }
            // Headless, time does not pass between states: they follow at once.
            auto Drive = [&](uint64_t States) {
                const uint64_t Goal = Sim->Entered() + States;
                while (Sim->Status() == rsRunning && Sim->Entered() < Goal)
                    if (Sim->Tick(UINT64_MAX, static_cast<int>(std::min<uint64_t>(Goal - Sim->Entered(), 1000))) == 0 &&
                        Sim->Status() == rsRunning)
                        break;
            };
            if (A.Verb == "start") {
                Sim->Start();
            } else if (A.Verb == "stop") {
                Sim->Stop();
            } else if (A.Verb == "continue") {
                Sim->Continue();
            } else if (A.Verb == "step") {
                Sim->SingleStep = true;
                if (Sim->Status() == rsIdle || Sim->Status() == rsEnded) Sim->Start();
                Sim->Continue();
                Drive(1);
            } else if (A.Verb == "answer") {
                Sim->Answer(A.Args[0] == "yes");
            } else if (A.Verb == "break") {
                auto* State = dynamic_cast<statmach::TStateControl*>(Sim->Form()->FindComponent(A.Args[0]));
                if (!State) {
                    Errors << "statmach-designer: " << A.Text << ": there is no state " << A.Args[0] << "\n";
                    return 2;
                }
                Sim->ToggleBreakpoint(State->Name());
            } else {
                Drive(std::strtoull(A.Args[0].c_str(), nullptr, 10));
            }
            Settle();
        } else if (A.Verb == "design") {
            Session.Design();
            Settle();
        } else if (A.Verb == "coverage") {
            const statmach::TCoverage* C =
                Session.Simulation() ? &Session.Simulation()->Coverage() : Session.ShownCoverage();
            if (!C) {
                Errors << "statmach-designer: " << A.Text << ": there is no coverage (run the diagram, or open one)\n";
                return 2;
            }
            try {
                C->Save(A.Args[0]);
            } catch (const Exception& E) {
                Errors << "statmach-designer: " << E.Message() << "\n";
                return 1;
            }
        } else if (A.Verb == "opencoverage") {
            try {
                Session.ShowCoverage(statmach::TCoverage::Load(A.Args[0]));
            } catch (const Exception& E) {
                Session.Error(E.Message());
                Errors << "statmach-designer: " << A.Args[0] << ": " << E.Message() << "\n";
                return 1;
            }
        } else if (A.Verb == "snapshot") {
            Form->Invalidate();
            try {
                SavePng(Session.Picture(), A.Args[0]);
            } catch (const Exception& E) {
                Errors << "statmach-designer: " << A.Args[0] << ": " << E.Message() << "\n";
                return 1;
            }
        } else if (A.Verb == "close") {
            break;
        }
    }
    if (Refused) {
        *Refused += Refusals;
        return 0;
    }
    return Refusals ? 1 : 0;
}

} // namespace designer
