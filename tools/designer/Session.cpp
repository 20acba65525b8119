#include "Session.h"

#include <sys/stat.h>

#include "FormCompiler.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

#include "Attach.h"
#include "Compare.h"
#include "FileKinds.h"
#include "Replay.h"
#include "Simulation.h"
#include "statmach/live/Protocol.h"
#include "Wiring.h"
#include "platform/Application.h"
#include "platform/DesignerEdits.h"
#include "platform/Graphics/Canvas.h"
#include "platform/Encoding.h"
#include "platform/Reflection.h"
#include "platform/Stream/File.h"
#include "platform/Stream/Filer.h"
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

// A badge at the bottom right corner of each control a problem concerns,
// the worst problem's: a red disc for an error, an amber triangle for a
// warning, a small blue disc for a note. A note marks only the component it
// is told on (a loop's note would mark every state of the loop).
void PaintBadges(TCanvas& Canvas, const TRect& Area, const std::vector<statmach::TProblem>& Problems) {
    std::vector<std::pair<const TControl*, statmach::TProblemSeverity>> Marked;
    std::unordered_map<const TControl*, size_t> At;
    for (const statmach::TProblem& P : Problems)
        for (size_t I = 0; I < P.Components.size(); ++I) {
            if (P.Severity == statmach::psNote && I > 0) break;
            auto* C = dynamic_cast<const TControl*>(P.Components[I]);
            if (!C || !C->Parent()) continue;
            auto [It, New] = At.emplace(C, Marked.size());
            if (New)
                Marked.emplace_back(C, P.Severity);
            else
                Marked[It->second].second = std::min(Marked[It->second].second, P.Severity);
        }
    TCanvasSaver Saved(Canvas);
    Canvas.Pen()->SetMode(pmCopy);
    Canvas.Pen()->SetStyle(psSolid);
    Canvas.Pen()->SetWidth(1);
    Canvas.Brush()->SetStyle(bsSolid);
    for (const auto& [C, Severity] : Marked) {
        const TPoint Corner = C->Parent()->ClientToForm({C->Left() + C->Width(), C->Top() + C->Height()});
        // Inside the control's bounds, so that repainting the control repaints its badge.
        const int32_t X = Corner.X - 8, Y = Corner.Y - 8;
        if (X + 8 < Area.Left || X - 8 >= Area.Right || Y + 8 < Area.Top || Y - 8 >= Area.Bottom) continue;
        if (Severity == statmach::psNote) {
            Canvas.Pen()->SetColor(clNavy);
            Canvas.Brush()->SetColor(static_cast<TColor>(0xE07A3C));  // a mid blue
            Canvas.Ellipse(X - 4, Y - 4, X + 5, Y + 5);
            continue;
        }
        TColor Mark = clWhite;
        if (Severity == statmach::psError) {
            Canvas.Pen()->SetColor(clMaroon);
            Canvas.Brush()->SetColor(clRed);
            Canvas.Ellipse(X - 6, Y - 6, X + 7, Y + 7);
        } else {
            const TPoint Corners[] = {{X, Y - 7}, {X + 7, Y + 5}, {X - 7, Y + 5}};
            Canvas.Pen()->SetColor(static_cast<TColor>(0x00457A));  // a dark brown edge
            Canvas.Brush()->SetColor(static_cast<TColor>(0x00BFFF));  // amber
            Canvas.Polygon(Corners, 3);
            Mark = clBlack;
        }
        // The exclamation mark.
        Canvas.Brush()->SetColor(Mark);
        Canvas.FillRect({X, Y - 3, X + 1, Y + 2});
        Canvas.FillRect({X, Y + 3, X + 1, Y + 4});
    }
}

const char* const MoveNames[] = {"dmSource", "dmFirstHandle", "dmOffset", "dmLastHandle", "dmDestination", "dmNone"};
const char* const PathNames[] = {"spAuto", "spDirect", "spLeftRight", "spTopBottom", "spTopLeft", "spRightBottom"};

} // namespace

TSession::TSession(bool Binary) : FBinary(Binary) {
    RegisterPalette();
    New();
}

TSession::~TSession() {
    if (Application) Application->OnInput = nullptr;
    if (FLive) FLive->Detach();
    FLive.reset();
    FReplay.reset();
    FSimulation.reset();
    FWiring.reset();
    FDesigner.reset();
    TObject::Free(FForm);
}

void TSession::Attach() {
    FDesigner = std::make_unique<TFormDesigner>(FForm);
    FDesigner->OnModified = [this] {
        ++FGeneration;
        FDirty = true;
        ++FChanges;
        Trace("modified");
    };
    FDesigner->OnError = [this](const std::string& E) { Error(E); };
    FWiring = std::make_unique<TWiring>(*FDesigner);
    FWiring->OnWired = [this](const std::string& From, const std::string& Property, const std::string& To) {
        Trace("wire\t" + From + "\t" + Property + "\t" + To);
    };
    FWiring->OnRefused = [this](const std::string& Why) { Error(Why); };
    // A component freed takes the problems found with it.
    FWiring->OnRemoving = [this] { ++FGeneration; };
    // The badges are part of the designer's overlay: painted with whatever
    // part of the form is painted, never a copy of the whole picture. A change
    // of the problems comes with a change of the form, which repaints it all.
    // A form being read is not checked: a control may paint itself before
    // the rest of the form is there.
    FWiring->OnPaintOver = [this](TCanvas& Canvas, const TRect& Area) {
        if (FProblemsShown && !FForm->ComponentState().Contains(csLoading)) PaintBadges(Canvas, Area, Problems());
    };
    FDesigner->OnSelectionChanged = [this] {
        std::string Line = "select";
        for (TComponent* C : FDesigner->Selection()) Line += "\t" + C->Name();
        Trace(Line);
    };
}

void TSession::New(const std::string& Class) {
    FSimulation.reset();
    FComparison.reset();
    FCoverageShown = false;
    FWiring.reset();
    FDesigner.reset();
    TObject::Free(FForm);
    ++FGeneration;
    FForm = new TForm(Application);
    FForm->SetName("Form1");
    FForm->SetBounds(0, 0, 640, 480);
    FForm->Show();  // designed forms are shown: that is not a change of the file
    Attach();
    FFileName.clear();
    FDirty = false;
    if (!Class.empty()) {
        CheckFormClass(Class);  // the new form is there, of class TForm, when this raises
        FDesigner->Stored().Ensure(FForm).ClassName = Class;
        FDesigner->StartHistoryHere();
    }
    FFileName.clear();
    FDirty = false;
    Prime();
}

void TSession::Open(const std::string& Path) { OpenData(ReadWholeFile(Path), Path); }

void TSession::OpenData(std::string_view Data, const std::string& Path) {
    FSimulation.reset();
    FComparison.reset();
    // Found again after the reading, whether it failed or not: the
    // components are new, and a control may have painted (and the problems
    // been found) while the form was half read.
    try {
        FDesigner->Open(Data);  // the form as it was when this raises
    } catch (const EReadError& E) {
        ++FGeneration;
        throw Exception(E.PlaceText() + ": " + E.Message());
    } catch (...) {
        ++FGeneration;
        throw;
    }
    ++FGeneration;
    FFileName = Path;
    FDirty = false;
    FCoverageShown = false;
    Prime();
    if (FForm->Visible()) FForm->Invalidate();
}

void TSession::Run() {
    FSimulation.reset();
    FSimulation = std::make_unique<TSimulation>(FForm, FDesigner->Stored());
    FSimulation->OnTrace = [this](const std::string& Line) { Trace(Line); };
}

void TSession::Design() {
    if (!FSimulation) return;
    if (FLive) FLive->Detach();
    FLive.reset();
    FReplay.reset();
    // What the simulation covered stays over the diagram.
    FCoverage = FSimulation->Coverage();
    FCoverageShown = !FCoverage.States.empty();
    FSimulation.reset();
    FForm->Invalidate();
}

namespace {

// Connectors as the program counts them: each drawn from one state to the other.
void CountRequest(TComponent* Form, statmach::TCoverage& C, const std::string& FromName, const std::string& ToName,
                  uint64_t Times) {
    auto* From = dynamic_cast<statmach::TStateControl*>(Form->FindComponent(FromName));
    auto* To = dynamic_cast<statmach::TStateControl*>(Form->FindComponent(ToName));
    statmach::TCoverageObserver Once;
    Once.TransitionRequested(nullptr, From, To);
    for (const auto& [Key, One] : Once.Coverage().Connectors) C.Connectors[Key] += One * Times;
}

} // namespace

void TSession::AttachLive(const std::string& Target) {
    const std::string Path = LiveSocket(Target, 2000);
    if (Path.empty()) throw Exception("no program of pid " + Target + " is open to attach");
    auto Client = std::make_unique<TLiveClient>(
        [this](const std::string& Line) {
            if (FSimulation && FSimulation->Live())
                FSimulation->Tell(Line);
            else
                Trace(Line);
        },
        [this](const std::string& Line) { Trace("live\t" + Line); });
    Client->Open(Path);
    const std::string Form = Client->Stream();
    if (FLive) FLive->Detach();
    FLive.reset();
    OpenData(Form, Client->Program() + " (pid " + Client->Pid() + ", live)");
    Run();
    FSimulation->SetLive(true);
    FSimulation->SetStatus(Client->Held() ? rsPaused : rsRunning);
    // The picture follows the program's lines as the trace does: the
    // highlight moves with each state entered or held before, and the
    // coverage is the program's last total plus what its events since
    // counted (they come in order, so the sum is the program's own).
    Client->OnMessage = [this](const statmach::live::TMessage& M) {
        namespace live = statmach::live;
        if (!FSimulation) return;
        live::TProgramLine Line;
        if (!live::ReadProgramLine(M, Line).empty()) return;
        statmach::TCoverage& C = FSimulation->Coverage();
        if (auto* Enter = std::get_if<live::TEnterLine>(&Line)) {
            FSimulation->ShowEntered(Enter->State);
            FSimulation->SetStatus(rsRunning);
            ++C.States[Enter->State];
            FLiveCoverageChanged = true;
        } else if (auto* Request = std::get_if<live::TRequestLine>(&Line)) {
            CountRequest(FSimulation->Form(), C, Request->From, Request->To, 1);
            FLiveCoverageChanged = true;
        } else if (auto* Pause = std::get_if<live::TPauseLine>(&Line)) {
            // The program shows the state it holds before, highlighted.
            FSimulation->ShowEntered(Pause->State);
            FSimulation->SetStatus(rsPaused);
        } else if (auto* Ended = std::get_if<live::TEndedLine>(&Line)) {
            if (Ended->Reason != "single step") FSimulation->SetStatus(rsEnded);
        } else if (std::get_if<live::TDroppedLine>(&Line)) {
            FLiveCoverageAsked = 0;  // events were lost: the total is asked for again
        } else if (auto* Coverage = std::get_if<live::TCoverageBlock>(&Line)) {
            try {
                C = statmach::TCoverage::Read(Coverage->Block);
                FLiveCoverageChanged = true;
            } catch (const Exception&) {
            }
        }
    };
    FLive = std::move(Client);
    FLive->Send("coverage");
    FLiveCoverageAsked = 1;
    FCoverageShown = true;
}

bool TSession::ToggleBreakpoint(const std::string& State) {
    if (!FSimulation) return false;
    FSimulation->ToggleBreakpoint(State);
    const bool Set = FSimulation->HasBreakpoint(State);
    if (FLive && !FLive->Gone()) FLive->Command(Set ? "break" : "clear", State);
    Trace(std::string(Set ? "break\t" : "unbreak\t") + State);
    return Set;
}

void TSession::PollLive(uint64_t) {
    if (!FLive || !FSimulation) return;
    const bool Was = !FLive->Gone();
    FLive->Poll();
    if (Was && FLive->Gone()) FSimulation->SetStatus(rsEnded);
    if (!FLive->Gone() && FLiveCoverageAsked == 0) {
        FLiveCoverageAsked = 1;
        FLive->Send("coverage");
    }
    // Coverage marks connectors and states that no highlight repaints.
    if (FLiveCoverageChanged) FSimulation->Form()->Invalidate();
    FLiveCoverageChanged = false;
}

void TSession::DetachLive() {
    if (!FLive || FLive->Gone()) return;
    FLive->Detach();
    if (FSimulation) {
        FSimulation->Tell("ended\tdetached: the program runs on");
        FSimulation->SetStatus(rsEnded);
    }
}

void TSession::OpenReplay(const std::string& Path) {
    auto Replay = std::make_unique<TReplay>(LoadRecording(Path));
    if (FLive) FLive->Detach();
    FLive.reset();
    const TRecording& R = Replay->Recording();
    // The window's title takes what follows the last '/': the recording's own name.
    const std::string Name = Path.substr(Path.rfind('/') == std::string::npos ? 0 : Path.rfind('/') + 1);
    try {
        OpenData(R.Form, Name + " (" + R.Program + ", pid " + R.Pid + ", replay)");
    } catch (const Exception& E) {
        // The form's own lines count from the recording's stream block.
        throw Exception(Excerpt(Path, 200) + ": the recorded form (from line " + std::to_string(R.FormLine + 1) +
                        ") cannot be read: " + E.Message());
    }
    Run();
    FSimulation->SetLive(true);  // the recording moves the highlight, nothing runs
    FReplay = std::move(Replay);
    FCoverageShown = true;
    ShowReplayMoment();
}

void TSession::ShowReplayMoment() {
    if (!FReplay || !FSimulation) return;
    for (const auto& [Machine, State] : FReplay->States()) FSimulation->ShowEntered(State);
    statmach::TCoverage& C = FSimulation->Coverage();
    C.States.clear();
    C.Connectors.clear();
    for (const auto& [State, Times] : FReplay->Entered()) C.States[State] = Times;
    for (const auto& [Request, Times] : FReplay->Requested())
        CountRequest(FSimulation->Form(), C, Request.first, Request.second, Times);
    FSimulation->SetStatus(FReplay->AtEnd() ? rsEnded : !FReplay->Held().empty() ? rsPaused : rsRunning);
    FForm->Invalidate();
}

void TSession::ShowCoverage(const statmach::TCoverage& Coverage) {
    Coverage.CheckAgainst(FForm);
    FCoverage = Coverage;
    FCoverageShown = true;
}

const statmach::TCoverage* TSession::ShownCoverage() const {
    if (FSimulation) return FCoverageShown ? &FSimulation->Coverage() : nullptr;
    return FCoverageShown ? &FCoverage : nullptr;
}

TSurface TSession::Picture() const {
    TCustomForm* Shown = FSimulation ? static_cast<TCustomForm*>(FSimulation->Form()) : FForm;
    Shown->PaintNow();
    TSurface Out = Shown->Surface() ? *Shown->Surface() : TSurface();
    TCanvas Over(Out);
    if (const statmach::TCoverage* C = ShownCoverage()) statmach::PaintCoverage(Over, Shown, *C);
    if (!FSimulation)
        if (const TComparison* C = Comparison()) C->DrawMarks(Over, Shown, FComparisonLayout);
    // Breakpoints: a red dot at a state's top left corner.
    if (FSimulation)
        for (int32_t I = 0; I < Shown->ComponentCount(); ++I) {
            auto* S = dynamic_cast<statmach::TStateControl*>(Shown->Components(I));
            if (!S || !S->StateMachine() || !FSimulation->HasBreakpoint(S->Name())) continue;
            const TPoint O = S->StateMachine()->ClientToForm({S->Left(), S->Top()});
            Over.Pen()->SetColor(clMaroon);
            Over.Pen()->SetWidth(1);
            Over.Pen()->SetStyle(psSolid);
            Over.Brush()->SetStyle(bsSolid);
            Over.Brush()->SetColor(clRed);
            Over.Ellipse(O.X - 5, O.Y - 5, O.X + 6, O.Y + 6);
        }
    return Out;
}

void TSession::Compare(const std::string& Path) {
    const std::string& Against = Path.empty() ? FFileName : Path;
    if (Against.empty()) throw Exception("the form has not been saved yet: name a form file to compare it with");
    FComparison = std::make_unique<TComparison>(Against);  // the one before stays when this raises
    FComparedAt = SIZE_MAX;
    const formdiff::TFormDiff& D = Comparison()->Diff();
    Trace("compare\t" + Against + "\t" + std::to_string(D.Changes.size()));
    for (const formdiff::TChange& C : D.Changes) Trace("change\t" + C.Text());
}

const TComparison* TSession::Comparison() const {
    if (!FComparison) return nullptr;
    if (FComparedAt != FGeneration) {
        FComparison->Against(WriteComponentToBinary(FForm, &FDesigner->Stored()));
        FComparedAt = FGeneration;
    }
    return FComparison.get();
}

void TSession::EndComparison() {
    if (!FComparison) return;
    FComparison.reset();
    Trace("compare\tend");
}

const std::vector<statmach::TProblem>& TSession::Problems() const {
    if (FProblemsAt != FGeneration) {
        FProblems = statmach::CheckForm(FForm, &FDesigner->Stored());
        FProblemsAt = FGeneration;
    }
    return FProblems;
}

size_t TSession::ProblemCount(statmach::TProblemSeverity Severity) const {
    size_t N = 0;
    for (const statmach::TProblem& P : Problems()) N += P.Severity == Severity;
    return N;
}

std::string TSession::ProblemSummary() const {
    auto Count = [](size_t N, const char* Word) { return std::to_string(N) + " " + Word + (N == 1 ? "" : "s"); };
    std::string Out = Count(ProblemCount(statmach::psError), "error") + ", " +
                      Count(ProblemCount(statmach::psWarning), "warning");
    if (size_t Notes = ProblemCount(statmach::psNote)) Out += ", " + Count(Notes, "note");
    return Out;
}

void TSession::Save(const std::string& Path) {
    const bool Binary = FBinary || EndsWith(Path, ".bin");
    std::string Data = Binary ? WriteComponentToBinary(FForm, &FDesigner->Stored()) : WriteComponentToText(FForm, &FDesigner->Stored());
    CheckSaveTarget(Path, fkForm);
    WriteFileReplacing(Path, Data);
    FFileName = Path;
    FDirty = false;
}

namespace {
std::string HeaderBeside(const std::string& FormFile) {
    const size_t Slash = FormFile.find_last_of('/');
    return (Slash == std::string::npos ? std::string() : FormFile.substr(0, Slash + 1)) + formc::HeaderName(FormFile);
}
} // namespace

std::string TSession::GenerateHeader() {
    if (FFileName.empty()) throw Exception("save the form first: its header is written beside its file");
    const std::string Data = WriteComponentToText(FForm, &FDesigner->Stored());
    const std::string Path = HeaderBeside(FFileName);
    CheckSaveTarget(Path, fkHeader);
    formc::WriteIfChanged(Path, formc::CompileForm(Data, FFileName, false).Header);
    return Path;
}

std::string TSession::HeaderState() const {
    if (FFileName.empty()) return {};
    const std::string Path = HeaderBeside(FFileName);
    struct stat Form, Header;
    if (::stat(Path.c_str(), &Header) != 0) return {};
    const std::string Name = formc::HeaderName(FFileName);
    if (::stat(FFileName.c_str(), &Form) == 0 &&
        (Header.st_mtim.tv_sec < Form.st_mtim.tv_sec ||
         (Header.st_mtim.tv_sec == Form.st_mtim.tv_sec && Header.st_mtim.tv_nsec < Form.st_mtim.tv_nsec)))
        return Name + " is older than the form";
    return Name + " is up to date";
}

std::string TSession::Title() const {
    std::string Name = FFileName.empty() ? "(new form)" : FFileName.substr(FFileName.find_last_of('/') + 1);
    return Name + (FDirty ? " *" : "") + " - statmach-designer";
}

TComponent* TSession::Find(const std::string& Name) const {
    if (SameText(Name, FForm->Name())) return FForm;
    return FForm->FindComponent(Name);
}

void TSession::SetProperty(const std::string& Assignment) {
    size_t Eq = Assignment.find('=');
    size_t Dot = Assignment.find('.');
    if (Eq == std::string::npos || Dot == std::string::npos || Dot > Eq)
        throw Exception("'" + Excerpt(Assignment) + "' is not NAME.PROPERTY=VALUE");
    std::string Name = Assignment.substr(0, Dot), Property = Assignment.substr(Dot + 1, Eq - Dot - 1);
    TComponent* C = Find(Name);
    if (!C) throw Exception("there is no component " + Excerpt(Name));
    if (SameText(Property, "Name")) {
        Rename(C, Assignment.substr(Eq + 1));
        return;
    }
    // The value in the text form's own syntax, read as the form reader reads it.
    TFormObject Parsed = ReadTextForm("object X: TX\n  " + Property + " = " + Assignment.substr(Eq + 1) + "\nend\n");
    if (Parsed.Properties.size() != 1) throw Exception("'" + Excerpt(Assignment) + "' is not one property");
    TReader::SetProperty(FForm, C, Parsed.Properties[0], &FDesigner->Stored());
    FDesigner->Modified();
}

void TSession::Rename(TComponent* C, const std::string& Value) {
    // Written as a form file writes a name, or quoted as a string.
    std::string Name = Value;
    if (Name.size() >= 2 && Name.front() == '\'' && Name.back() == '\'') {
        TFormObject Parsed = ReadTextForm("object X: TX\n  Name = " + Value + "\nend\n");
        if (Parsed.Properties.size() == 1 && !Parsed.Properties[0].Value.Bytes.empty())
            Name = Parsed.Properties[0].Value.Bytes;
    }
    const std::string Old = C->Name(), Class = FormClass();
    RenameComponent(*FDesigner, C, Name);
    if (C == FForm && !SameText(Old, C->Name()) && (FindClass(Class) || SameText(Class, "T" + Old))) {
        FClassOffer = ProposedClass();
        Trace("offer\tclass\t" + FClassOffer);
    }
}

std::string TSession::FormClass() const {
    const TStoredComponent* Stored = FDesigner->Stored().Find(FForm);
    return Stored && !Stored->ClassName.empty() ? Stored->ClassName : std::string(FForm->ClassName());
}

std::string TSession::ProposedClass() const { return "T" + FForm->Name(); }

void TSession::SetFormClass(const std::string& Name) {
    CheckFormClass(Name);
    if (Name == FormClass()) return;
    FDesigner->Stored().Ensure(FForm).ClassName = Name;
    FDesigner->Modified();
}

void TSession::CheckFormClass(const std::string& Name) const {
    if (!IsValidIdent(Name)) throw Exception("'" + Excerpt(Name) + "' is not an identifier: a class is named as a C++ class is");
    if (const TClassInfo* Class = FindClass(Name))
        throw Exception(std::string(Class->Name()) + " is a component class; the form's class is one of its own");
    if (SameText(Name, FForm->Name())) throw Exception("the form's class cannot have the form's own name " + Name);
    if (FForm->FindComponent(Name))
        throw Exception("a component of the form is named " + Name);
}

void TSession::SetProperty(const std::vector<TComponent*>& Components, const std::string& Property,
                           const std::string& Value) {
    if (SameText(Property, "Name")) {
        if (Components.size() != 1) throw Exception("one component at a time can be renamed");
        Rename(Components[0], Value);
        return;
    }
    TFormObject Parsed = ReadTextForm("object X: TX\n  " + Property + " = " + Value + "\nend\n");
    if (Parsed.Properties.size() != 1) throw Exception("'" + Excerpt(Property + " = " + Value) + "' is not one property");
    // Each through its own setter; a refusal stops there, and what was set
    // before it is taken back with the step.
    try {
        for (TComponent* C : Components) TReader::SetProperty(FForm, C, Parsed.Properties[0], &FDesigner->Stored());
    } catch (...) {
        FDesigner->Modified();
        FDesigner->Undo();
        throw;
    }
    FDesigner->Modified();
}

void TSession::SetTrace(std::ostream* Out) { FTrace = Out; }

namespace {

std::string InputLine(const TInputMessage& In) {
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

} // namespace

void TSession::SetInputTraced(bool Value) {
    if (!Value) {
        Application->OnInput = nullptr;
        return;
    }
    Application->OnInput = [this](TCustomForm* Form, const TInputMessage& In) {
        if (Form == FForm) Trace(InputLine(In));
    };
}

void TSession::Trace(const std::string& Line) {
    if (FTrace && !FQuiet) *FTrace << Line << '\n' << std::flush;
}

void TSession::Prime() {
    FSaidPaths.clear();
    std::ostream* Keep = FTrace;
    FTrace = &FNowhere;
    FQuiet = true;
    Poll();
    FQuiet = false;
    FTrace = Keep;
}

void TSession::Error(const std::string& Text) {
    FLastError = Text;
    ++FErrorCount;
    Trace("error\t" + Text);
}

void TSession::Poll() {
    if (!FTrace) return;
    auto* Machine = [&]() -> statmach::TStateMachine* {
        for (int32_t I = 0; I < FForm->ComponentCount(); ++I)
            if (auto* M = dynamic_cast<statmach::TStateMachine*>(FForm->Components(I)); M && M->DragConnector()) return M;
        return nullptr;
    }();
    std::string Connector = "-", Drag;
    if (Machine) {
        statmach::TStateConnector* C = Machine->DragConnector();
        statmach::TStateControl* Owner = C->PathOwner() == statmach::poOwnedBySource ? C->Source() : C->Target();
        if (Owner)
            for (int32_t I = 0; I < Owner->ConnectorCount(); ++I)
                if (Owner->Connectors(I) == C) Connector = Owner->Name() + "\t" + std::to_string(I);
        if (Machine->DesignMove() != statmach::dmNone) Drag = MoveNames[Machine->DesignMove()];
    }
    if (Connector != FSaidConnector) Trace("connector\t" + Connector);
    FSaidConnector = Connector;
    if (Drag != FSaidDrag && !Drag.empty()) Trace("drag\t" + Drag);
    FSaidDrag = Drag;
    {
        const TWindowSystem& System = Application->WindowSystem();
        std::string Cursor = CursorName(System.ShownCursor());
        if (Cursor != FSaidCursor) Trace("cursor\t" + Cursor);
        FSaidCursor = Cursor;
        std::string Clip = "-";
        if (TRect R; System.CursorConfined(R)) {
            Clip = std::to_string(R.Left) + "\t" + std::to_string(R.Top) + "\t" + std::to_string(R.Right) + "\t" +
                   std::to_string(R.Bottom);
        }
        if (Clip != FSaidClip) Trace("clip\t" + Clip);
        FSaidClip = Clip;
    }
    // The problems that were not there at the last change: CODE and the
    // component it is told on.
    if (FSaidProblemsAt != FGeneration) {
        std::vector<std::string> Now;
        for (const statmach::TProblem& P : Problems())
            Now.push_back(P.Code + "\t" + (P.Components.empty() ? std::string("-") : P.Components[0]->Name()));
        const std::unordered_set<std::string> Said(FSaidProblems.begin(), FSaidProblems.end());
        for (const std::string& Key : Now)
            if (!Said.count(Key)) Trace("problem\t" + Key);
        FSaidProblems = std::move(Now);
        FSaidProblemsAt = FGeneration;
    }
    // Every connector whose route settings changed.
    for (int32_t I = 0; I < FForm->ComponentCount(); ++I) {
        auto* S = dynamic_cast<statmach::TStateControl*>(FForm->Components(I));
        if (!S) continue;
        for (int32_t K = 0; K < S->ConnectorCount(); ++K) {
            statmach::TStateConnector* C = S->Connectors(K);
            std::string Key = S->Name() + "\t" + std::to_string(K);
            std::string Now = std::string(C->Path() <= statmach::spRightBottom ? PathNames[C->Path()] : "spAuto") + "\t" +
                              std::to_string(C->Offset());
            // Looked up by name: a form of ten thousand connectors is polled after every change.
            auto [It, New] = FSaidPaths.try_emplace(std::move(Key), Now);
            if (!New && It->second != Now) {
                It->second = Now;
                Trace("path\t" + It->first + "\t" + Now);
            }
        }
    }
}

} // namespace designer
