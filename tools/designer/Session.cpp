/*
 * Keeps one designed form together with its designer, wiring, run, comparison and coverage. New
 * and OpenData put a form in place and finish in Prime, which resets what belonged to the former
 * one; edits come back through the designer's OnModified, which marks the form dirty. A run lives
 * in FRun and shows its own copy of the form, from Run, AttachLive or OpenReplay until Design
 * drops it. Changed raises FGeneration, by which cached results are known to be stale, and events
 * go to the observers as tab-separated lines through Trace.
 */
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

#include "Attach.h"
#include "Compare.h"
#include "CoverRest.h"
#include "FileKinds.h"
#include "Marks.h"
#include "Replay.h"
#include "RunSource.h"
#include "Simulation.h"
#include "statmach/live/Protocol.h"
#include "Wiring.h"
#include "platform/Application.h"
#include "platform/DesignerEdits.h"
#include "platform/Graphics/Canvas.h"
#include "platform/Graphics/SurfaceOrigin.h"
#include "platform/Encoding.h"
#include "platform/Reflection.h"
#include "platform/Stream/File.h"
#include "platform/Stream/Filer.h"
#include "statmach/Statmach.h"

namespace designer {

using namespace platform;

TSession::TSession(bool Binary) : FBinary(Binary) {
    FProblems = std::make_unique<TProblems>(FForm, FDesigner);
    FTraceLines = std::make_unique<TSessionTrace>(FForm, *FProblems);
    // Observers are added before New, so they hear of the first form too.
    Observe(*FProblems);
    Observe(*FTraceLines);
    RegisterPalette();
    New();
}

TSession::~TSession() {
    // The input handler captures this session and would otherwise be called after it is gone.
    if (Application) Application->OnInput = nullptr;
    // Taken down in the reverse order of making: the wiring refers to the designer, and the
    // designer to the form.
    FRun.reset();
    FWiring.reset();
    FDesigner.reset();
    TObject::Free(FForm);
}

// Builds the designer and wiring over the present FForm and routes their callbacks into the
// session. New calls it for each new form; OpenData reads into the same form and keeps both.
void TSession::Attach() {
    FDesigner = std::make_unique<TFormDesigner>(FForm);
    FDesigner->OnModified = [this] {
        Changed();
        FDirty = true;
        ++FChanges;
        Trace("modified");
        // A sub-state just dropped is offered a sub-diagram of its own.
        const int32_t Count = FForm->ComponentCount();
        // One component more than at the last change, with a single one selected, is taken as a
        // drop: 4 before and 5 now make an offer, while a paste of two, 4 to 6, makes none.
        if (Count == FCountAtChange + 1 && FDesigner->Selection().size() == 1)
            if (auto* S = dynamic_cast<statmach::TStateControl*>(FDesigner->Selection()[0]);
                S && S->Kind().Traits.Contains(statmach::stRunsMachine) && !S->SubMachine()) {
                FSubdiagramOffer = S->Name();
                Trace("offer\tsubdiagram\t" + S->Name());
            }
        FCountAtChange = Count;
    };
    FDesigner->OnError = [this](const std::string& E) { Error(E); };
    FWiring = std::make_unique<TWiring>(*FDesigner);
    FWiring->OnWired = [this](const std::string& From, const std::string& Property, const std::string& To) {
        Trace("wire\t" + From + "\t" + Property + "\t" + To);
    };
    FWiring->OnRefused = [this](const std::string& Why) { Error(Why); };
    // A component freed takes what was found of it with it.
    FWiring->OnRemoving = [this] { Changed(); };
    FWiring->OnPaintOver = [this](TCanvas& Canvas, const TRect& Area) {
        for (TSessionObserver* O : FObservers) O->PaintOver(Canvas, Area);
    };
    FDesigner->OnSelectionChanged = [this] {
        std::string Line = "select";
        for (TComponent* C : FDesigner->Selection()) Line += "\t" + C->Name();
        Trace(Line);
    };
}

void TSession::New(const std::string& Class) {
    FRun.reset();
    FComparison.reset();
    FCoverageShown = false;
    FWiring.reset();
    FDesigner.reset();
    TObject::Free(FForm);
    Changed();
    FForm = new TForm(Application);
    FForm->SetName("Form1");
    FForm->SetBounds(0, 0, 640, 480);
    FForm->Show();  // designed forms are shown: that is not a change of the file
    Attach();
    // Cleared before the class check below, which can raise: the new form must not keep the old
    // file's name, or a header would be written beside the wrong file.
    FFileName.clear();
    FDirty = false;
    if (!Class.empty()) {
        CheckFormClass(Class);  // the new form is there, of class TForm, when this raises
        FDesigner->Stored().Ensure(FForm).ClassName = Class;
        // The history begins after the class is set, so the class belongs to its starting point
        // and is not a step to undo.
        FDesigner->StartHistoryHere();
    }
    FFileName.clear();
    FCopyOf.clear();
    FDirty = false;
    Prime();
}

// The file is read before OpenData drops the run and the comparison, so a failed read leaves the
// session as it was.
void TSession::Open(const std::string& Path) { OpenData(ReadWholeFile(Path), Path); }

void TSession::OpenData(std::string_view Data, const std::string& Path) {
    FRun.reset();
    FComparison.reset();
    // Found again after the reading, whether it failed or not: the
    // components are new, and a control may have painted (and the problems
    // been found) while the form was half read.
    try {
        FDesigner->Open(Data);  // the form as it was when this raises
    } catch (const EReadError& E) {
        // A reading error gets its place in front of the message; other exceptions pass on
        // unchanged.
        Changed();
        throw Exception(E.PlaceText() + ": " + E.Message());
    } catch (...) {
        Changed();
        throw;
    }
    Changed();
    // Reached when the reading succeeded, so a failed open keeps the former file name and dirty
    // mark.
    FFileName = Path;
    FCopyOf.clear();
    FDirty = false;
    FCoverageShown = false;
    Prime();
    if (FForm->Visible()) FForm->Invalidate();
}

// The empty path leaves the form without a file, so GenerateHeader refuses it and Title falls back
// to FCopyOf. The title is set last because OpenData clears it.
void TSession::OpenCopy(std::string_view Data, const std::string& Title) {
    OpenData(Data, {});
    FCopyOf = Title;
}

TSimulation* TSession::Simulation() const { return FRun ? &FRun->Shown() : nullptr; }

// Null in design mode as well as for other kinds of run, since dynamic_cast of a null pointer
// gives null. The client belongs to the run and goes with it.
TLiveClient* TSession::Live() const {
    auto* Live = dynamic_cast<TLiveRun*>(FRun.get());
    return Live ? &Live->Client() : nullptr;
}

TReplay* TSession::Replay() const {
    auto* Replay = dynamic_cast<TReplayRun*>(FRun.get());
    return Replay ? &Replay->Replay() : nullptr;
}

// Takes ownership of the run and sends its trace lines to the session's observers. A cover is made
// over one run's simulation, so it is not carried over to the next.
void TSession::Show(std::unique_ptr<TRunSource> Run) {
    Run->OnTrace = [this](const std::string& Line) { Trace(Line); };
    FCover.reset();
    FRun = std::move(Run);
}

bool TSession::CanCoverTheRest() const {
    // A simulation run here is its own Shown(), while a program or a recording shows through a
    // separate one. The cast to the base makes both sides pointers of the same type.
    return !FRun || static_cast<TRunSource*>(&FRun->Shown()) == FRun.get();
}

TCoverRest& TSession::CoverTheRest() {
    if (!CanCoverTheRest())
        throw Exception("Cover the rest plays runs of the form here, not of a program or a recording (back to design first)");
    if (!FRun) {
        // What design mode shows is what the cover starts from.
        const statmach::TCoverage Shown = FCoverageShown ? FCoverage : statmach::TCoverage();
        Run();
        // Merged into the new run's own coverage, so what design mode showed as covered is there
        // when the cover is made.
        if (!Shown.States.empty() || !Shown.Connectors.empty()) FRun->Coverage().Merge(Shown);
    }
    FCoverageShown = true;
    // One still under way ends first, giving the run back what it took for its play.
    if (FCover) FCover->Stop();
    // Destroyed before the next one is made over the same simulation; a plain assignment would
    // build the new cover while the old one still existed.
    FCover.reset();
    FCover = std::make_unique<TCoverRest>(FRun->Shown(), FForm, FDesigner->Stored(),
                                          [this](const std::string& Line) { Trace(Line); });
    FRun->Form()->Invalidate();
    return *FCover;
}

void TSession::Run() {
    FRun.reset();
    FFollowed.clear();
    FFollowedAt = 0;
    Show(std::make_unique<TSimulation>(FForm, FDesigner->Stored()));
}

void TSession::Design() {
    if (!FRun) return;
    // Let go of first, while the run still exists; the recording and the coverage are then copied
    // out, because FRun.reset() destroys their owners.
    FRun->Close();
    if (const TLiveClient* L = Live(); L && !L->Recorded().empty()) FLastRecording = L->Recorded();
    // What the run covered stays over the diagram.
    FCoverage = FRun->Coverage();
    // Decided by the states alone: a run that entered none leaves no coverage over the diagram,
    // even if some was shown before it.
    FCoverageShown = !FCoverage.States.empty();
    FRun.reset();
    FForm->Invalidate();
}

void TSession::AttachLive(const std::string& Target) {
    const std::string Path = LiveSocket(Target, 2000);
    if (Path.empty()) throw Exception("no program of pid " + Target + " is open to attach");
    auto Client = std::make_unique<TLiveClient>([this](const std::string& Line) { Trace(Line); },
                                                [this](const std::string& Line) { Trace("live\t" + Line); });
    Client->Open(Path);
    const std::string Form = Client->Stream();
    // The socket, the connection and the form's text are in hand by now, so a failure in getting
    // them leaves the former run and form in place.
    FRun.reset();
    // The title is built before the client is moved into the run, after which the local pointer is
    // null.
    OpenCopy(Form, Client->Program() + " (pid " + Client->Pid() + ", live)");
    Show(std::make_unique<TLiveRun>(std::move(Client), std::make_unique<TSimulation>(FForm, FDesigner->Stored())));
    FCoverageShown = true;
}

bool TSession::ToggleBreakpoint(const std::string& State) {
    // Breakpoints are kept by the run, so in design mode there is nothing to set and the answer is
    // false.
    if (!FRun) return false;
    const bool Set = FRun->ToggleBreakpoint(State);
    Trace(std::string(Set ? "break\t" : "unbreak\t") + State);
    return Set;
}

void TSession::OpenReplay(const std::string& Path) {
    // Loaded before the present run is dropped, so a recording that cannot be read costs nothing.
    auto Replay = std::make_unique<TReplay>(LoadRecording(Path));
    FRun.reset();
    const TRecording& R = Replay->Recording();
    // The window's title takes what follows the last '/': the recording's own name.
    const std::string Name = Path.substr(Path.rfind('/') == std::string::npos ? 0 : Path.rfind('/') + 1);
    try {
        OpenCopy(R.Form, Name + " (" + R.Program + ", pid " + R.Pid + ", replay)");
    } catch (const Exception& E) {
        // The form's own lines count from the recording's stream block.
        throw Exception(Excerpt(Path, 200) + ": the recorded form (from line " + std::to_string(R.FormLine + 1) +
                        ") cannot be read: " + E.Message());
    }
    Show(std::make_unique<TReplayRun>(std::move(Replay), std::make_unique<TSimulation>(FForm, FDesigner->Stored())));
    FCoverageShown = true;
    FForm->Invalidate();
}

void TSession::ShowReplayMoment() {
    auto* Replay = dynamic_cast<TReplayRun*>(FRun.get());
    if (!Replay) return;
    Replay->ShowMoment();
    FForm->Invalidate();
}

void TSession::ShowCoverage(const statmach::TCoverage& Coverage) {
    // Checked before anything is stored: a refusal keeps the coverage shown until then.
    Coverage.CheckAgainst(FForm);
    FCoverage = Coverage;
    FCoverageShown = true;
}

// One flag serves both modes, but a run shows its own coverage and FCoverage waits for design
// mode. The pointer leads into the run or the session, so it must not be kept past a change of
// run.
const statmach::TCoverage* TSession::ShownCoverage() const {
    if (FRun) return FCoverageShown ? &FRun->Coverage() : nullptr;
    return FCoverageShown ? &FCoverage : nullptr;
}

TSurface TSession::Picture() const {
    TCustomForm* Shown = FRun ? static_cast<TCustomForm*>(FRun->Form()) : FForm;
    // Painted first, so that the surface taken below has the form's latest state.
    Shown->PaintNow();
    const TSurface* Held = Shown->Surface();
    if (!Held) return TSurface();
    // A window that holds the whole form gives its picture; one that holds a
    // part (or none), the whole form painted now.
    const int32_t W = WindowSide(Shown->Width()), H = WindowSide(Shown->Height());
    TSurface Out;
    if (Held->Width() == W && Held->Height() == H && SurfaceOrigin(*Held) == TPoint{}) {
        // A copy, so the marks drawn below do not land on the form's own surface.
        Out = *Held;
    } else {
        Out.Resize(W, H, clBtnFace);
        Shown->PaintTo(Out.Target());
    }
    TCanvas Over(Out);
    PaintMarks(*this, Over);
    return Out;
}

// Draws over the form that is shown, the running copy during a run and the designed form
// otherwise. Later marks cover earlier ones: coverage lies lowest, breakpoints on top. Comparison
// marks are left out during a run.
void PaintMarks(const TSession& Session, TCanvas& Over) {
    TRunSource* Run = Session.RunSource();
    TCustomForm* Shown = Run ? static_cast<TCustomForm*>(Run->Form()) : Session.Form();
    if (const statmach::TCoverage* C = Session.ShownCoverage()) statmach::PaintCoverage(Over, Shown, *C);
    if (!Run)
        if (const TComparison* C = Session.Comparison()) C->DrawMarks(Over, Shown, Session.ComparisonLayoutShown());
    if (const TCoverRest* C = Session.Cover()) C->Paint(Over);
    // Breakpoints: a red dot at a state's top left corner.
    if (Run)
        for (int32_t I = 0; I < Shown->ComponentCount(); ++I) {
            auto* S = dynamic_cast<statmach::TStateControl*>(Shown->Components(I));
            if (!S || !S->StateMachine() || !Run->HasBreakpoint(S->Name())) continue;
            // A state's Left and Top count from its machine, while the canvas counts from the
            // form.
            const TPoint O = S->StateMachine()->ClientToForm({S->Left(), S->Top()});
            Over.Pen()->SetColor(clMaroon);
            Over.Pen()->SetWidth(1);
            Over.Pen()->SetStyle(psSolid);
            Over.Brush()->SetStyle(bsSolid);
            Over.Brush()->SetColor(clRed);
            // The box reaches from 5 before the corner to 6 after it, 11 pixels a side; with the
            // far edges left out, the dot is centred on the corner.
            Over.Ellipse(O.X - 5, O.Y - 5, O.X + 6, O.Y + 6);
        }
}

void TSession::Compare(const std::string& Path) {
    // An empty path compares the form with its own file, which shows what has changed since it was
    // saved.
    const std::string& Against = Path.empty() ? FFileName : Path;
    if (Against.empty()) throw Exception("the form has not been saved yet: name a form file to compare it with");
    FComparison = std::make_unique<TComparison>(Against);  // the one before stays when this raises
    // A value the generation does not reach in practice, so the call to Comparison() below fills
    // in the differences before they are traced.
    FComparedAt = SIZE_MAX;
    const formdiff::TFormDiff& D = Comparison()->Diff();
    Trace("compare\t" + Against + "\t" + std::to_string(D.Changes.size()));
    for (const formdiff::TChange& C : D.Changes) Trace("change\t" + C.Text());
}

const TComparison* TSession::Comparison() const {
    if (!FComparison) return nullptr;
    // The differences are worked out again when the form has changed since: compared at generation
    // 7 and now at 8, it is written out and compared anew. A change that does not go through
    // Changed or Prime would go unnoticed here.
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

void TSession::Save(const std::string& Path) {
    // FBinary decides for every path; without it, the ending .bin does.
    const bool Binary = FBinary || EndsWith(Path, ".bin");
    std::string Data = Binary ? WriteComponentToBinary(FForm, &FDesigner->Stored()) : WriteComponentToText(FForm, &FDesigner->Stored());
    // The data is complete in memory before the target is checked and written, so a form that
    // cannot be written out leaves the file alone. Name and dirty mark follow after the write, so
    // a failed save still counts as unsaved.
    CheckSaveTarget(Path, fkForm);
    WriteFileReplacing(Path, Data);
    FFileName = Path;
    FCopyOf.clear();
    FDirty = false;
}

namespace {
// Keeps the directory with its slash: in "forms/Main.x" the slash is at 5, so the first 6
// characters, "forms/", go before the header's name. Without a slash the header's name stands
// alone.
std::string HeaderBeside(const std::string& FormFile) {
    const size_t Slash = FormFile.find_last_of('/');
    return (Slash == std::string::npos ? std::string() : FormFile.substr(0, Slash + 1)) + formc::HeaderName(FormFile);
}
} // namespace

std::string TSession::GenerateHeader() {
    if (FFileName.empty()) throw Exception("save the form first: its header is written beside its file");
    // Compiled from the form in memory, so edits not yet saved are in the header too; the file
    // gives the names and the place.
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
    // Seconds decide first, nanoseconds break a tie: a header at 100 s 500 ns is older than a form
    // at 100 s 700 ns. Equal times count as up to date.
    if (::stat(FFileName.c_str(), &Form) == 0 &&
        (Header.st_mtim.tv_sec < Form.st_mtim.tv_sec ||
         (Header.st_mtim.tv_sec == Form.st_mtim.tv_sec && Header.st_mtim.tv_nsec < Form.st_mtim.tv_nsec)))
        return Name + " is older than the form";
    return Name + " is up to date";
}

std::string TSession::Title() const {
    // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, which takes the whole
    // name.
    std::string Name = !FFileName.empty() ? FFileName.substr(FFileName.find_last_of('/') + 1)
                       : !FCopyOf.empty()  ? FCopyOf
                                           : "(new form)";
    return Name + (FDirty ? " *" : "") + " - statmach-designer";
}

TComponent* TSession::Find(const std::string& Name) const {
    // The form is tested by itself, since FindComponent looks among the components it owns.
    if (SameText(Name, FForm->Name())) return FForm;
    return FForm->FindComponent(Name);
}

void TSession::SetProperty(const std::string& Assignment) {
    size_t Eq = Assignment.find('=');
    size_t Dot = Assignment.find('.');
    // The first dot has to come before the first equals sign; later ones belong to the property or
    // the value. "Button1.Font.Size=9" gives the name Button1, the property Font.Size and the
    // value 9.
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
    // The value is pasted into form text, so one with a line break could bring in a second
    // property; that is refused before anything is set.
    if (Parsed.Properties.size() != 1) throw Exception("'" + Excerpt(Assignment) + "' is not one property");
    TReader::SetProperty(FForm, C, Parsed.Properties[0], &FDesigner->Stored());
    FDesigner->Modified();
}

void TSession::Rename(TComponent* C, const std::string& Value) {
    // Written as a form file writes a name, or quoted as a string.
    std::string Name = Value;
    // A quoted name goes through the form reader, which resolves the quoting; a name without
    // quotes is taken as it stands.
    if (Name.size() >= 2 && Name.front() == '\'' && Name.back() == '\'') {
        TFormObject Parsed = ReadTextForm("object X: TX\n  Name = " + Value + "\nend\n");
        if (Parsed.Properties.size() == 1 && !Parsed.Properties[0].Value.Bytes.empty())
            Name = Parsed.Properties[0].Value.Bytes;
    }
    // Both are read before the renaming, which the tests below compare against.
    const std::string Old = C->Name(), Class = FormClass();
    RenameComponent(*FDesigner, C, Name);
    if (!SameText(Old, C->Name())) FLevels.Renamed(Old, C->Name());
    // A new class is offered when the form has a registered component class or one that followed
    // its old name: Form1 of class TForm1, renamed Main, is offered TMain. A class named otherwise
    // is left alone. Nothing is changed here; SetFormClass does that.
    if (C == FForm && !SameText(Old, C->Name()) && (FindClass(Class) || SameText(Class, "T" + Old))) {
        FClassOffer = ProposedClass();
        Trace("offer\tclass\t" + FClassOffer);
    }
}

std::string TSession::FormClass() const {
    // A class name stored with the form wins over the class of the object in memory, which is the
    // fallback.
    const TStoredComponent* Stored = FDesigner->Stored().Find(FForm);
    return Stored && !Stored->ClassName.empty() ? Stored->ClassName : std::string(FForm->ClassName());
}

std::string TSession::ProposedClass() const { return "T" + FForm->Name(); }

void TSession::SetFormClass(const std::string& Name) {
    CheckFormClass(Name);
    // The same name again adds no undo step and leaves the form clean. Case counts here, so a
    // change of case alone goes through.
    if (Name == FormClass()) return;
    FDesigner->Stored().Ensure(FForm).ClassName = Name;
    FDesigner->Modified();
}

// Raises on a name the form cannot take and changes nothing, so callers run it before storing the
// class. It looks at the components present now.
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
        // Names are unique within a form, so one value cannot serve several components.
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
        // Closes the partial change as a step of its own; Undo alone would reach for the edit
        // before it.
        FDesigner->Modified();
        FDesigner->Undo();
        throw;
    }
    // Called once after the whole loop, so a single undo takes the value back from all the
    // components.
    FDesigner->Modified();
}


void TSession::SetInputTraced(bool Value) {
    if (!Value) {
        Application->OnInput = nullptr;
        return;
    }
    // The handler hears input for the whole application, so what goes to other forms, such as the
    // running copy, is filtered out.
    Application->OnInput = [this](TCustomForm* Form, const TInputMessage& In) {
        if (Form == FForm) Trace(TSessionTrace::InputLine(In));
    };
}

void TSession::Trace(const std::string& Line) {
    for (TSessionObserver* O : FObservers) O->Told(Line);
}

// Marks cached results stale without making the form dirty: OpenData calls it too, and the dirty
// mark is set in OnModified.
void TSession::Changed() {
    ++FGeneration;
    for (TSessionObserver* O : FObservers) O->FormChanged();
}

void TSession::Prime() {
    ++FGeneration;
    // A form there afresh is shown whole.
    FLevels.SetPath({});
    FFollowed.clear();
    FFollowedAt = 0;
    FSubdiagramOffer.clear();
    // Counts the components as opened, so the first edit is measured against them: a form opened
    // with 12 makes an offer at 13, not because the former form had fewer.
    FCountAtChange = FForm ? FForm->ComponentCount() : 0;
    for (TSessionObserver* O : FObservers) O->FormOpened();
}

// Meant to be called again and again. Levels whose machine is gone are dropped before the run is
// followed, so following starts from levels that exist.
void TSession::Poll() {
    for (TSessionObserver* O : FObservers) O->Look();
    // A level whose machine went (an undo, a delete) is left for the one above it.
    if (FLevels.Prune(Shown())) TraceLevel();
    FollowRun();
}


void TSession::Error(const std::string& Text) {
    FLastError = Text;
    // Goes up even when the text is the same, so a repeated error can be told from the one before.
    ++FErrorCount;
    Trace("error\t" + Text);
}

} // namespace designer
