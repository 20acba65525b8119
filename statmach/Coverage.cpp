/*
 * Counts what runs of a form's machines do, keeps the counts as text and draws them over the
 * diagram. An observer adds to a TCoverage as its machines report entries and requests; Write and
 * Read turn that into a file and back, and Merge sums several. Summarize and PaintCoverage walk
 * the form's state controls and look each one up by name, so a count is shown only where names,
 * connector index and target still match the form. Neither of them checks the form's name;
 * CheckAgainst does that and is a separate call to make first.
 */
#include "statmach/Coverage.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>

#include "platform/Encoding.h"
#include "platform/Graphics/Canvas.h"
#include "platform/Stream/File.h"
#include "platform/Stream/Filer.h"
#include "statmach/StateControl.h"

namespace statmach {

using platform::TCanvas;
using platform::TComponent;

namespace {

const char* const Magic = "statmach-coverage";
// Raising this means changing the refusal in Read as well, whose text spells out version 1.
constexpr int Version = 1;

// Splits at blanks and tabs; a run of them counts as one gap, so no word is empty and a blank line
// gives no words. The words point into the text behind Line and are good only while that text
// lives.
std::vector<std::string_view> Words(std::string_view Line) {
    std::vector<std::string_view> Out;
    size_t I = 0;
    while (I < Line.size()) {
        while (I < Line.size() && (Line[I] == ' ' || Line[I] == '\t')) ++I;
        size_t Start = I;
        while (I < Line.size() && Line[I] != ' ' && Line[I] != '\t') ++I;
        if (I > Start) Out.push_back(Line.substr(Start, I - Start));
    }
    return Out;
}

template <class T>
bool Number(std::string_view S, T& Out) {
    // The number must fill the whole word: "12x", an empty word and a value too large for T are
    // all refused, and so is "-1" when T is unsigned.
    auto [End, Error] = std::from_chars(S.data(), S.data() + S.size(), Out);
    return Error == std::errc() && End == S.data() + S.size();
}

// Counts stop at the largest a file can hold instead of wrapping round to
// small ones (a file read twice, merged, or with a record repeated).
void Add(uint64_t& Count, uint64_t More) { Count = More > UINT64_MAX - Count ? UINT64_MAX : Count + More; }

std::string Printable(std::string_view S) {
    std::string Out;
    // The cast matters: isprint is undefined for a negative char, which bytes above 127 can be.
    // Cutting at 60 bytes keeps a message short when the file is one huge line.
    for (char C : S.substr(0, 60)) Out += std::isprint(static_cast<unsigned char>(C)) ? C : '?';
    return Out;
}

// The state controls of Form's machines, machine by machine.
template <class F>
void ForEachState(TComponent* Form, F&& Visit) {
    // Goes through the components Form itself owns, in their order. Controls without a machine are
    // left out, so a Visit may use StateMachine() without testing it.
    for (int32_t I = 0; I < Form->ComponentCount(); ++I)
        if (auto* S = dynamic_cast<TStateControl*>(Form->Components(I)); S && S->StateMachine()) Visit(S);
}

} // namespace

// ---------------------------------------------------------------- the file

std::string TCoverage::Write() const {
    // Read accepts only a valid identifier on the form line, so a name it would refuse is stopped
    // here. The maps are sorted, which gives the records a stable order.
    if (!platform::IsValidIdent(FormName))
        throw Exception("the coverage's form has no name, so no file could say which form it is of (name the form)");
    std::ostringstream Out;
    Out << Magic << ' ' << Version << '\n' << "form " << FormName << '\n';
    for (const auto& [Name, Count] : States) Out << "state " << Name << ' ' << Count << '\n';
    for (const auto& [Key, Count] : Connectors)
        Out << "connector " << Key.Owner << ' ' << Key.Index << ' ' << Key.Target << ' ' << Count << '\n';
    return Out.str();
}

namespace {
// A name read from a file, as a message quotes it: a hostile file's
// 50 MB name is cut like every other excerpt.
std::string Cut(const std::string& Name) { return platform::Excerpt(Name, 100); }
} // namespace

TCoverage TCoverage::Read(std::string_view Text) {
    TCoverage C;
    size_t LineNo = 0, At = 0;
    bool SawForm = false;
    auto Fail = [&](const std::string& Why) -> void {
        throw Exception("line " + std::to_string(LineNo) + ": " + Why);
    };
    while (At < Text.size()) {
        size_t End = Text.find('\n', At);
        if (End == std::string_view::npos) End = Text.size();
        std::string_view Line = Text.substr(At, End - At);
        // Steps over the line break. A last line without one puts At past the end of the text,
        // which ends the loop.
        At = End + 1;
        ++LineNo;
        if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
        std::vector<std::string_view> W = Words(Line);
        if (LineNo == 1) {
            int V = 0;
            if (W.size() != 2 || W[0] != Magic) Fail("not a coverage file (it begins with \"" + Printable(Line) + "\")");
            if (!Number(W[1], V) || V != Version) Fail("coverage version " + Printable(W[1]) + " is not known (this reads version 1)");
            continue;
        }
        // Blank lines are skipped but still counted, so the numbers in messages match the file.
        // The first line is tested before this and may not be blank.
        if (W.empty()) continue;
        if (LineNo == 2 || !SawForm) {
            if (W.size() != 2 || W[0] != "form" || !platform::IsValidIdent(W[1])) Fail("expected \"form NAME\"");
            C.FormName = std::string(W[1]);
            SawForm = true;
            continue;
        }
        uint64_t Count = 0;
        if (W[0] == "state") {
            if (W.size() != 3 || !platform::IsValidIdent(W[1]) || !Number(W[2], Count)) Fail("expected \"state NAME COUNT\"");
            // A repeated record adds up instead of replacing: "state A 3" and "state a 4" give one
            // entry, A with 7, under the spelling met first.
            Add(C.States[std::string(W[1])], Count);
        } else if (W[0] == "connector") {
            int32_t Index = 0;
            if (W.size() != 5 || !platform::IsValidIdent(W[1]) || !Number(W[2], Index) || Index < 0 || !platform::IsValidIdent(W[3]) ||
                !Number(W[4], Count))
                Fail("expected \"connector OWNER INDEX TARGET COUNT\"");
            Add(C.Connectors[{std::string(W[1]), Index, std::string(W[3])}], Count);
        } else {
            Fail("unknown record \"" + Printable(W[0]) + "\"");
        }
    }
    if (LineNo == 0) throw Exception("line 1: the file is empty, not a coverage file");
    if (!SawForm) throw Exception("line " + std::to_string(LineNo + 1) + ": the form line is missing");
    return C;
}

TCoverage TCoverage::Load(const std::string& Path) {
    // Reading stays outside the try, so a failure to read the file passes on as it is; only errors
    // in its contents get the path put in front.
    std::string Text = platform::ReadWholeFile(Path);
    try {
        return Read(Text);
    } catch (const Exception& E) {
        throw Exception(platform::Excerpt(Path, 200) + ": " + E.Message());
    }
}

// The text is complete before the file is touched, so a form without a valid name raises with
// nothing written.
void TCoverage::Save(const std::string& Path) const { platform::WriteFileReplacing(Path, Write()); }

void TCoverage::Merge(const TCoverage& Other) {
    // Tested before anything is added, so a refusal leaves the counts as they were. An empty form
    // name on either side fits any form, and an unnamed coverage then takes the other's name.
    if (!FormName.empty() && !Other.FormName.empty() && !platform::SameText(FormName, Other.FormName))
        throw Exception("the coverage is of the form " + Cut(Other.FormName) + ", not of " + Cut(FormName));
    if (FormName.empty()) FormName = Other.FormName;
    for (const auto& [Name, Count] : Other.States) Add(States[Name], Count);
    for (const auto& [Key, Count] : Other.Connectors) Add(Connectors[Key], Count);
}

void TCoverage::CheckAgainst(TComponent* Form) const {
    if (!platform::SameText(FormName, Form->Name()))
        throw Exception("the coverage is of the form " + Cut(FormName) + ", not of " + Form->Name());
    auto StateNamed = [&](const std::string& Name) -> TStateControl* {
        // A missing component and one that is not a state control both come out as null, so the
        // callers need one test for either.
        return dynamic_cast<TStateControl*>(Form->FindComponent(Name));
    };
    for (const auto& [Name, Count] : States)
        if (!StateNamed(Name)) throw Exception("the coverage names a state " + Cut(Name) + " that " + Form->Name() + " does not have");
    for (const auto& [Key, Count] : Connectors) {
        TStateControl* Owner = StateNamed(Key.Owner);
        if (!Owner || Key.Index >= Owner->ConnectorCount() || !StateNamed(Key.Target))
            throw Exception("the coverage names a connector " + Cut(Key.Owner) + " " + std::to_string(Key.Index) + " to " +
                            Cut(Key.Target) + " that " + Form->Name() + " does not have");
    }
}

uint64_t TCoverage::StateCount(const std::string& Name) const {
    // Uses find because indexing the map would add a zero entry for each name asked about.
    auto It = States.find(Name);
    return It == States.end() ? 0 : It->second;
}

uint64_t TCoverage::ConnectorCount(const std::string& Owner, int32_t Index, const std::string& Target) const {
    // The target is part of the key: a connector that now leads to another state has a count of 0,
    // even at the same index.
    auto It = Connectors.find({Owner, Index, Target});
    return It == Connectors.end() ? 0 : It->second;
}

// ---------------------------------------------------------------- summary

std::string TCoverageSummary::Text() const {
    // Rounded to the nearest (8 of 11 is 73 %), but 100 % only for all and
    // 0 % only for none.
    auto Share = [](int32_t Part, int32_t Whole) {
        // Nothing to cover counts as fully covered: a form without connectors shows "0 of 0 taken
        // (100%)".
        if (Whole <= 0) return int64_t{100};
        // Adding Whole before dividing by twice Whole rounds to the nearest: 2 of 3 is 403 / 6 =
        // 67. The clamp then corrects the edges: 199 of 200 rounds to 100 and is shown as 99, 1 of
        // 300 rounds to 0 and is shown as 1.
        const int64_t Rounded = (int64_t{Part} * 200 + Whole) / (int64_t{Whole} * 2);
        return Part >= Whole ? int64_t{100} : Part <= 0 ? int64_t{0} : std::clamp<int64_t>(Rounded, 1, 99);
    };
    return "States " + std::to_string(StatesEntered) + " of " + std::to_string(States) + " entered (" +
           std::to_string(Share(StatesEntered, States)) + "%), connectors " + std::to_string(ConnectorsTaken) + " of " +
           std::to_string(Connectors) + " taken (" + std::to_string(Share(ConnectorsTaken, Connectors)) + "%)";
}

TCoverageSummary Summarize(TComponent* Form, const TCoverage& Coverage) {
    TCoverageSummary S;
    ForEachState(Form, [&](TStateControl* State) {
        ++S.States;
        if (Coverage.StateCount(State->Name()) > 0) ++S.StatesEntered;
        for (int32_t I = 0; I < State->ConnectorCount(); ++I) {
            TStateConnector* C = State->Connectors(I);
            if (!C->Source() || !C->Target()) continue;  // not drawn
            ++S.Connectors;
            if (Coverage.ConnectorCount(State->Name(), I, C->Target()->Name()) > 0) ++S.ConnectorsTaken;
        }
    });
    return S;
}

// ---------------------------------------------------------------- observer

void TCoverageObserver::Watch(TStateMachine* Machine) {
    if (!Machine) return;
    Machine->AddObserver(this);
    // Only the first machine with a named owner sets the form's name; machines watched later add
    // their counts under that same name.
    if (FCoverage.FormName.empty() && Machine->Owner()) FCoverage.FormName = Machine->Owner()->Name();
}

void TCoverageObserver::Unwatch(TStateMachine* Machine) {
    if (Machine) Machine->RemoveObserver(this);
}

// A control without a name cannot be named in the file: it is not counted.
void TCoverageObserver::StateEntered(TStateMachine*, TStateControl* State) {
    if (State && !State->Name().empty()) Add(FCoverage.States[State->Name()], 1);
}

std::vector<TConnectorKey> ConnectorsOfStep(const TStateControl* From, const TStateControl* To) {
    std::vector<TConnectorKey> Keys;
    if (!From || !To || From->Name().empty() || To->Name().empty()) return Keys;
    const TStateControl* Holders[] = {From, To};
    // A connector may be held by either end, so both controls are searched. When a state leads to
    // itself they are one control, and the span of 1 keeps its connectors from being listed twice.
    for (const TStateControl* Holder : std::span(Holders, From == To ? 1 : 2)) {
        for (int32_t I = 0; I < Holder->ConnectorCount(); ++I) {
            const TStateConnector* C = Holder->Connectors(I);
            // A connector held by To has To as both owner and target in its key, which is how
            // Summarize and PaintCoverage look it up too.
            if (C->Source() == From && C->Target() == To) Keys.push_back({Holder->Name(), I, To->Name()});
        }
    }
    return Keys;
}

void TCoverageObserver::TransitionRequested(TStateMachine*, TStateControl* From, TStateControl* To) {
    // Counts at the request, apart from StateEntered, so the two kinds of count need not agree. A
    // step with no connector drawn for it adds nothing.
    for (TConnectorKey& Key : ConnectorsOfStep(From, To)) Add(FCoverage.Connectors[std::move(Key)], 1);
}

// ---------------------------------------------------------------- overlay

namespace {

// A count in a small box whose top-left corner is at (X, Y).
void Badge(TCanvas& Canvas, int32_t X, int32_t Y, const std::string& Text, platform::TColor Color) {
    // Room for 3 pixels left and right of the text and 1 above and below, matching the offsets of
    // TextOut: a text of 12 by 11 gets a box of 18 by 13.
    const int32_t W = Canvas.TextWidth(Text) + 6, H = Canvas.TextHeight(Text) + 2;
    Canvas.Brush()->SetStyle(platform::bsSolid);
    Canvas.Brush()->SetColor(Color);
    Canvas.Pen()->SetStyle(platform::psSolid);
    Canvas.Pen()->SetWidth(1);
    Canvas.Pen()->SetColor(Color);
    Canvas.Rectangle(X, Y, X + W, Y + H);
    Canvas.Font()->SetColor(platform::clWhite);
    // Has to follow the rectangle, which needs the solid brush. The pen, brush and font colour
    // stay changed, so callers set the pen and brush afresh for each thing they draw.
    Canvas.Brush()->SetStyle(platform::bsClear);
    Canvas.TextOut(X + 3, Y + 1, Text);
}

} // namespace

void PaintCoverage(TCanvas& Canvas, TComponent* Form, const TCoverage& Coverage) {
    Canvas.Font()->SetName("Arial");
    Canvas.Font()->SetHeight(-10);
    ForEachState(Form, [&](TStateControl* State) {
        TStateMachine* Machine = State->StateMachine();
        // The machine's client origin in form coordinates. Routes and bounds are relative to the
        // machine, so adding O places them on this canvas.
        const platform::TPoint O = Machine->ClientToForm({0, 0});
        // Connectors first, so the states' marks sit on top.
        for (int32_t I = 0; I < State->ConnectorCount(); ++I) {
            TStateConnector* C = State->Connectors(I);
            TConnectorLines Lines;
            if (!C->Source() || !C->Target() || !C->GetLines(Lines)) continue;
            const uint64_t Count = Coverage.ConnectorCount(State->Name(), I, C->Target()->Name());
            platform::TPoint Points[5];
            for (int K = 0; K < 5; ++K) Points[K] = {Lines[K].X + O.X, Lines[K].Y + O.Y};
            Canvas.Brush()->SetStyle(platform::bsClear);
            Canvas.Pen()->SetColor(Count ? clCoverageTaken : clCoverageUntaken);
            Canvas.Pen()->SetWidth(Count ? 3 : 1);
            Canvas.Pen()->SetStyle(Count ? platform::psSolid : platform::psDot);
            Canvas.Polyline(Points, 5);
            if (Count) {
                // The middle between points 1 and 3, moved 3 pixels right and down to sit beside
                // the line: points at (151, 20) and (151, 80) put the box at (154, 53).
                const platform::TPoint M{(Points[1].X + Points[3].X) / 2, (Points[1].Y + Points[3].Y) / 2};
                Badge(Canvas, M.X + 3, M.Y + 3, std::to_string(Count), clCoverageTaken);
            }
        }
    });
    // A second walk, because in a single one the connectors of a later state could be drawn over
    // the mark of an earlier one.
    ForEachState(Form, [&](TStateControl* State) {
        const platform::TPoint O = State->StateMachine()->ClientToForm({0, 0});
        platform::TRect R = State->BoundsRect();
        R = {R.Left + O.X, R.Top + O.Y, R.Right + O.X, R.Bottom + O.Y};
        const uint64_t Count = Coverage.StateCount(State->Name());
        if (Count) {
            // The box overlaps the state's top right corner: with Right 100 and Top 50 it starts
            // at (96, 42).
            Badge(Canvas, R.Right - 4, R.Top - 8, std::to_string(Count), clCoverageTaken);
        } else {
            // The clear brush leaves the state visible inside its dotted frame, which runs 3
            // pixels outside the bounds.
            Canvas.Brush()->SetStyle(platform::bsClear);
            Canvas.Pen()->SetColor(clCoverageUntaken);
            Canvas.Pen()->SetWidth(1);
            Canvas.Pen()->SetStyle(platform::psDot);
            Canvas.Rectangle(R.Left - 3, R.Top - 3, R.Right + 3, R.Bottom + 3);
        }
    });
    // Only the pen's style and width are put back; its colour, the brush and the font stay as the
    // last mark left them.
    Canvas.Pen()->SetStyle(platform::psSolid);
    Canvas.Pen()->SetWidth(1);
}

} // namespace statmach
