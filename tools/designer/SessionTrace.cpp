/*
 * Turns what happens in a designed form into tab-separated trace lines. A look compares the form's
 * present state (dragged connector, cursor, problems, connector routes) with what the last look
 * kept, writes the differences and keeps the new state. Opening a form runs the same look with its
 * output diverted, so that later looks report only what changed after that. Input messages take a
 * separate way: they are formatted straight from the message, with no state kept.
 */
#include "SessionTrace.h"

#include <unordered_set>

#include "platform/Application.h"
#include "statmach/Statmach.h"

namespace designer {

using namespace platform;

namespace {

const char* CursorName(TCursor C) {
    switch (C) {
    case crSizeNESW: return "crSizeNESW";
    case crSizeNWSE: return "crSizeNWSE";
    case crHSplit: return "crHSplit";
    case crVSplit: return "crVSplit";
    case crDefault: return "crDefault";
    case crNo: return "crNo";
    default: return "crOther";
    }
}

// Both tables are indexed by enumerator value, so their order has to follow the enumerations.
const char* const MoveNames[] = {"dmSource", "dmFirstHandle", "dmOffset", "dmLastHandle", "dmDestination", "dmNone"};
const char* const PathNames[] = {"spAuto", "spDirect", "spLeftRight", "spTopBottom", "spTopLeft", "spRightBottom"};

} // namespace

// The fields are the message name, then the key code or the position, then the shift state. A left
// press at 120, 45 with Shift held gives "input", "leftdown", "120", "45", "Shift+Left"; a close
// has neither key nor position, and "-" stands for an empty shift state.
std::string TSessionTrace::InputLine(const TInputMessage& In) {
    static const std::pair<uint32_t, const char*> Names[] = {
        {WM_MOUSEMOVE, "move"},      {WM_LBUTTONDOWN, "leftdown"}, {WM_LBUTTONUP, "leftup"},
        {WM_RBUTTONDOWN, "rightdown"}, {WM_RBUTTONUP, "rightup"},  {WM_MBUTTONDOWN, "middledown"},
        {WM_MBUTTONUP, "middleup"},  {WM_KEYDOWN, "keydown"},      {WM_KEYUP, "keyup"},
        {WM_CLOSE, "close"}};
    std::string Line = "input\t";
    for (const auto& [Msg, Name] : Names)
        if (Msg == In.Msg) Line += Name;
    if (In.Msg == WM_KEYDOWN || In.Msg == WM_KEYUP)
        Line += "\t" + std::to_string(In.Key);
    else if (In.Msg != WM_CLOSE)
        Line += "\t" + std::to_string(In.Pos.X) + "\t" + std::to_string(In.Pos.Y);
    static const std::pair<TShiftStateFlag, const char*> Flags[] = {
        {ssShift, "Shift"}, {ssCtrl, "Ctrl"}, {ssAlt, "Alt"}, {ssLeft, "Left"}, {ssRight, "Right"}, {ssMiddle, "Middle"}};
    std::string Shift;
    for (const auto& [Flag, Name] : Flags)
        if (In.Shift.Contains(Flag)) Shift += (Shift.empty() ? "" : "+") + std::string(Name);
    return Line + "\t" + (Shift.empty() ? "-" : Shift);
}


// Look returns at once when there is no output, so FOut points at FNowhere meanwhile: the starting
// state is then taken even while tracing is off.
void TSessionTrace::FormOpened() {
    FSaidPaths.clear();
    std::ostream* Keep = FOut;
    FOut = &FNowhere;
    FQuiet = true;
    Look();
    FQuiet = false;
    FOut = Keep;
}

void TSessionTrace::Look() {
    if (!FOut) return;
    // The first machine with a connector being dragged, in component order; nil when there is
    // none.
    auto* Machine = [&]() -> statmach::TStateMachine* {
        for (int32_t I = 0; I < FForm->ComponentCount(); ++I)
            if (auto* M = dynamic_cast<statmach::TStateMachine*>(FForm->Components(I)); M && M->DragConnector()) return M;
        return nullptr;
    }();
    std::string Connector = "-", Drag;
    if (Machine) {
        statmach::TStateConnector* C = Machine->DragConnector();
        // A connector is named by the state that owns its path and its index there, the same key
        // the route lines below use.
        statmach::TStateControl* Owner = C->PathOwner() == statmach::poOwnedBySource ? C->Source() : C->Target();
        if (Owner)
            for (int32_t I = 0; I < Owner->ConnectorCount(); ++I)
                if (Owner->Connectors(I) == C) Connector = Owner->Name() + "\t" + std::to_string(I);
        if (Machine->DesignMove() != statmach::dmNone) Drag = MoveNames[Machine->DesignMove()];
    }
    if (Connector != FSaidConnector) Write("connector\t" + Connector);
    FSaidConnector = Connector;
    // The end of a drag writes no line, yet the empty value is kept, so the same kind of move is
    // told again when it next begins.
    if (Drag != FSaidDrag && !Drag.empty()) Write("drag\t" + Drag);
    FSaidDrag = Drag;
    {
        const TWindowSystem& System = Application->WindowSystem();
        std::string Cursor = CursorName(System.ShownCursor());
        if (Cursor != FSaidCursor) Write("cursor\t" + Cursor);
        FSaidCursor = Cursor;
        std::string Clip = "-";
        if (TRect R; System.CursorConfined(R)) {
            Clip = std::to_string(R.Left) + "\t" + std::to_string(R.Top) + "\t" + std::to_string(R.Right) + "\t" +
                   std::to_string(R.Bottom);
        }
        if (Clip != FSaidClip) Write("clip\t" + Clip);
        FSaidClip = Clip;
    }
    // The problems that were not there at the last change: CODE and the
    // component it is told on.
    if (FSaidProblemsAt != FProblems.Generation()) {
        std::vector<std::string> Now;
        for (const statmach::TProblem& P : FProblems.List())
            Now.push_back(P.Code + "\t" + (P.Components.empty() ? std::string("-") : P.Components[0]->Name()));
        // A problem that went away is dropped from the kept list and is told again if it returns.
        const std::unordered_set<std::string> Said(FSaidProblems.begin(), FSaidProblems.end());
        for (const std::string& Key : Now)
            if (!Said.count(Key)) Write("problem\t" + Key);
        FSaidProblems = std::move(Now);
        FSaidProblemsAt = FProblems.Generation();
    }
    // Every connector whose route settings changed.
    for (int32_t I = 0; I < FForm->ComponentCount(); ++I) {
        auto* S = dynamic_cast<statmach::TStateControl*>(FForm->Components(I));
        if (!S) continue;
        for (int32_t K = 0; K < S->ConnectorCount(); ++K) {
            statmach::TStateConnector* C = S->Connectors(K);
            std::string Key = S->Name() + "\t" + std::to_string(K);
            // A value past the end of PathNames reads as "spAuto", which keeps the index inside
            // the table.
            std::string Now = std::string(C->Path() <= statmach::spRightBottom ? PathNames[C->Path()] : "spAuto") + "\t" +
                              std::to_string(C->Offset());
            // Looked up by name: a form of ten thousand connectors is polled after every change.
            auto [It, New] = FSaidPaths.try_emplace(std::move(Key), Now);
            // A connector met for the first time is only recorded; a line follows when its path or
            // offset later differs. The key was moved into the map, so it is read back from the
            // entry.
            if (!New && It->second != Now) {
                It->second = Now;
                Write("path\t" + It->first + "\t" + Now);
            }
        }
    }
}

} // namespace designer
