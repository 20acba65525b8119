#pragma once
// One designing session of statmach-designer: the designed form, its form
// designer, the file it came from and the count of changes, and what a
// script or the window asks of it. The window and the headless player both
// drive a session; neither reaches into a component but through the
// designer and the properties.
//
// A run shown over the diagram is one run source (RunSource.h), whichever it
// comes from. What watches the form (the problems with their badges, the
// trace) is an observer (SessionObserver.h): the session tells its
// observers of changes and knows them only as such; the two it makes for
// itself are reached through the calls below for those who ask it.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Controls/Form.h"
#include "platform/Designer.h"
#include "platform/Graphics/Surface.h"
#include "platform/backend/Headless.h"
#include "Levels.h"
#include "Palette.h"
#include "statmach/Checks.h"
#include "Problems.h"
#include "SessionObserver.h"
#include "SessionTrace.h"
#include "View.h"
#include "statmach/Coverage.h"

namespace designer {

class TComparison;
class TCoverRest;
class TSimulation;
class TLiveClient;
class TReplay;
class TRunSource;
class TWiring;

class TSession {
public:
    // Binary: save in the binary form whatever the file's name.
    explicit TSession(bool Binary = false);
    ~TSession();

    platform::TForm* Form() const { return FForm; }
    platform::TFormDesigner& Designer() const { return *FDesigner; }
    TWiring& Wiring() const { return *FWiring; }
    const std::string& FileName() const { return FFileName; }
    bool Dirty() const { return FDirty; }
    // "Unit1.dfm *" while there are unsaved changes.
    std::string Title() const;
    // How headless play shows the form: its presses and moves name form
    // points, which go to the window pixel a person would point at and back
    // through this view, as the window's input does through the form host's.
    TView& View() { return FView; }

    // An empty form (a TForm named Form1), of class Class when one is given
    // (a refused Class, as SetFormClass refuses it, raises: the new form then keeps TForm).
    void New(const std::string& Class = {});
    // Reads a form file, text or binary; on a fault raises with the reader's
    // message and leaves the session as it was.
    void Open(const std::string& Path);
    // The same for a form file's contents; Path is only the name it goes by.
    void OpenData(std::string_view Data, const std::string& Path);
    // The form a program or a recording holds: it has no file of its own (a
    // save asks for one, and so does its header); Title is what it is called.
    void OpenCopy(std::string_view Data, const std::string& Title);
    // Writes the form beside the file and renames it over, so a failed write
    // leaves the old file whole; raises saying why. Binary when the name ends
    // in ".bin" or the session was made binary.
    void Save(const std::string& Path);
    // Writes NAME_form.h beside the form's file: the header statmach-formc
    // writes for the form as it stands (written only when its bytes change).
    // Returns its path; refused for a form not saved yet.
    std::string GenerateHeader();
    // The header GenerateHeader writes, and whether it is there and older
    // than the form's file ("" when there is no file or no header).
    std::string HeaderState() const;

    // The component named Name, the form itself for its own name; nil when none.
    platform::TComponent* Find(const std::string& Name) const;
    // Name.Property = Value in the text form's syntax, through the property's
    // setter; one undo step. Raises (changing nothing) when refused.
    void SetProperty(const std::string& Assignment);
    // The same property of several components to one value; one undo step.
    void SetProperty(const std::vector<platform::TComponent*>& Components, const std::string& Property,
                     const std::string& Value);
    // Renames C (Value a name, or quoted); references and default-named
    // handlers follow; one undo step. Raises (changing nothing) when refused.
    // Renaming the form whose class is still the platform's or named after
    // it (TForm1 for Form1) offers the class the new name (ClassOffer).
    void Rename(platform::TComponent* C, const std::string& Value);

    // ---- the form's class: what statmach-formc derives the program's form class from
    // As the file will name it: TForm for a form that has no class of its own yet.
    std::string FormClass() const;
    // Sets it (an identifier that is no registered class); one undo step.
    // Raises, changing nothing, when refused.
    void SetFormClass(const std::string& Name);
    // The class a rename of the form offers ("" when none); taken once.
    std::string TakeClassOffer() { return std::exchange(FClassOffer, std::string()); }
    // T + the form's name: what a new form's class is proposed as.
    std::string ProposedClass() const;

    // ---- problems: the diagram checks over the form as it stands
    // Found again the first time they are asked for after a change (an edit,
    // an undo, a form opened): a change frees and makes components, so what
    // was found before it is never handed out. Good until the next change.
    // (The session's own observer, TProblems, finds them and draws their badges.)
    const std::vector<statmach::TProblem>& Problems() const { return FProblems->List(); }
    size_t ProblemCount(statmach::TProblemSeverity Severity) const { return FProblems->Count(Severity); }
    // "2 errors, 1 warning", notes added when there are any.
    std::string ProblemSummary() const { return FProblems->Summary(); }
    // Whether badges mark the components concerned on the picture.
    bool ProblemsShown() const { return FProblems->Shown(); }
    void SetProblemsShown(bool Value) { FProblems->SetShown(Value); }

    // ---- Run mode: a run shown over the diagram, from one run source
    // The run shown; nil in design mode.
    TRunSource* RunSource() const { return FRun.get(); }
    // The running copy that shows it (every run source has one); nil in design mode.
    TSimulation* Simulation() const;
    // Enters Run mode, the form run here; raises (staying in design mode)
    // when the form cannot be run.
    void Run();
    // Back to design: the run source goes (a program attached to runs on
    // alone), its coverage stays shown.
    void Design();

    // Sets or clears the breakpoint on State in the run shown (a program is
    // told at once, a replay's play stops there); traced. True when it is
    // set now; false (and nothing done) in design mode.
    bool ToggleBreakpoint(const std::string& State);

    // ---- Run > Cover the rest
    // Plays, in Run mode, the runs that take what the coverage has not taken
    // yet: from design mode Run mode is entered first, the coverage shown
    // there taken in as the run's. Returns the cover, whose Advance plays on
    // (a cover begun before is dropped). Raises (changing nothing but the
    // mode) when the run shown is a program's or a recording's, or the form
    // has no machine to run.
    TCoverRest& CoverTheRest();
    // Whether Cover the rest can begin now: design mode, or Run mode's own run.
    bool CanCoverTheRest() const;
    // The cover of the run shown, under way or played; nil when none.
    TCoverRest* Cover() const { return FRun ? FCover.get() : nullptr; }

    // ---- a running program, watched
    // Attaches to the program at Target (a pid or a socket's path), opens its
    // form as it is now and shows it read-only in Run mode, following the
    // program's run. Raises (changing nothing) when it cannot.
    void AttachLive(const std::string& Target);
    // The attachment; nil when the run shown is no program's. It stays
    // (gone) after the program ended or was let go, until design mode.
    TLiveClient* Live() const;
    // The last recording a live view of this session wrote, in full ("" when
    // none): what File > Replay trace... offers.
    const std::string& LastRecording() const { return FLastRecording; }

    // ---- a recorded run, played again
    // Opens the recording at Path: its form, read-only in Run mode as the
    // live view shows it, at the recording's start. Raises (changing
    // nothing) when it cannot be read.
    void OpenReplay(const std::string& Path);
    // The replay's timeline; nil when the run shown is no recording's.
    TReplay* Replay() const;
    // Shows the replay's moment: the states highlighted, the coverage up to it.
    void ShowReplayMoment();

    // ---- coverage over the diagram
    // Shows Coverage over the form once it is checked against it; raises
    // (changing nothing) when it is of another form.
    void ShowCoverage(const statmach::TCoverage& Coverage);
    // Whether coverage is drawn over the diagram (the run's in Run mode).
    bool CoverageShown() const { return FCoverageShown; }
    void SetCoverageShown(bool Value) { FCoverageShown = Value; }
    // The coverage shown now: the run's in Run mode; nil for none.
    const statmach::TCoverage* ShownCoverage() const;
    // The picture of what is shown: the designed form, or the running copy,
    // with the coverage over it.
    platform::TSurface Picture() const;

    // ---- levels: which page of the form the view shows (Levels.h)
    // The way from the form to the page shown, as far as the form shown
    // (the running copy in Run mode) has it; empty: the whole form.
    std::vector<TCrumb> Levels() const;
    // "Form1 > Checkout > Payment": the form, then each level's sub-state
    // (or the machine, for one opened by its name).
    std::string Breadcrumb() const;
    // The machine the page shows, in the form shown; nil for the whole form.
    statmach::TStateMachine* Page() const;
    // What the page shows of the form shown, in form coordinates.
    platform::TRect PageRect() const;
    // Opens a level: the sub-diagram of the sub-state Name, or the machine
    // Name on a page of its own; traced ("level FORM CRUMB..."). Raises,
    // changing nothing, for a name that is neither, or a sub-state that runs
    // no machine.
    void OpenLevel(const std::string& Name);
    // A double click at form point P: a sub-state there that runs a machine
    // opens its sub-diagram. False (nothing done) when there is none.
    bool OpenAt(platform::TPoint P);
    // Back to the level Depth crumbs down (0: the whole form); traced.
    // Nothing when the page is there already or above it.
    void LevelUp(size_t Depth);
    // Opens the level C shows on, unless the page shown shows it: a state
    // on its machine's page, a machine that a sub-state runs on its own.
    // The whole form shows every machine no sub-state runs.
    void ShowLevelOf(platform::TComponent* C);
    // Makes a machine on the form the sub-diagram of the sub-state Name:
    // named after it, below what the form holds, hidden at run time; then
    // opens it. One undo step. Raises, changing nothing, when Name is no
    // sub-state or runs a machine already.
    void NewSubdiagram(const std::string& Name);
    // A sub-state just dropped that runs no machine yet ("" when none); taken once.
    std::string TakeSubdiagramOffer() { return std::exchange(FSubdiagramOffer, std::string()); }
    // In Run mode, whether the page goes where the run goes: to the
    // innermost running machine, each time the run moves to another level
    // (a crumb chosen in between stays until it does).
    bool Following() const { return FFollowing; }
    void SetFollowing(bool Value) { FFollowing = Value; }
    // Looks where the run is, and follows it there when it moved.
    void FollowRun();
    // The picture of the page: Picture() cut to PageRect().
    platform::TSurface PagePicture() const;

    // ---- another version of the form beside it (File > Compare with...)
    // Compares the form as it stands with the form file Path ("": its own
    // file as last saved) and traces the changes; the list and the marks
    // over the diagram follow the form's edits until EndComparison. Raises
    // (changing nothing) when Path cannot be read as a form.
    void Compare(const std::string& Path);
    // The comparison shown, its changes found against the form as it stands
    // now; nil when none.
    const TComparison* Comparison() const;
    void EndComparison();
    // Whether the comparison lists and marks layout changes (moves, sizes, routes) too.
    bool ComparisonLayoutShown() const { return FComparisonLayout; }
    void SetComparisonLayoutShown(bool Value) { FComparisonLayout = Value; }

    // ---- observers: told of the form's changes, its overlay and the trace's lines
    // O is told from now on, after those before it; it stays until the session goes.
    void Observe(TSessionObserver& O) { FObservers.push_back(&O); }

    // Writes one line per event to Out (nil: nothing); the session's own
    // observer, TSessionTrace, writes them.
    void SetTrace(std::ostream* Out) { FTraceLines->SetOut(Out); }
    // Also traces every input message as it reaches the designed form, in
    // form coordinates with its shift state: what a person's mouse and keys
    // gave, the same whichever window system they came through.
    void SetInputTraced(bool Value);
    // Looks at what changed since the last look and traces it: each observer looks.
    void Poll();
    // A line for the trace that no designer event makes (the window's own).
    void Note(const std::string& Line) { Trace(Line); }
    // Reports a refusal: traced and kept as the last error.
    void Error(const std::string& Text);
    const std::string& LastError() const { return FLastError; }
    // How many refusals have been reported.
    size_t ErrorCount() const { return FErrorCount; }
    // How many changes the designer has told (one per user action).
    size_t Changes() const { return FChanges; }

private:
    void Attach();
    // Raises when Name cannot be the form's class.
    void CheckFormClass(const std::string& Name) const;
    // Tells every observer the line.
    void Trace(const std::string& Line);
    // Tells every observer the form changed.
    void Changed();
    // Tells every observer the form is there afresh.
    void Prime();
    // Starts showing Run (made for the form as it is now).
    void Show(std::unique_ptr<TRunSource> Run);
    // The form the view shows: the running copy in Run mode, else the designed form.
    platform::TCustomForm* Shown() const;
    // Shows the way Path, traced when it is another.
    void GoTo(std::vector<TCrumb> Path);
    // "level FORM CRUMB...": the page shown now.
    void TraceLevel();

    platform::TForm* FForm = nullptr;
    std::unique_ptr<platform::TFormDesigner> FDesigner;
    std::unique_ptr<TWiring> FWiring;  // between the form and its designer
    TView FView;
    std::string FFileName;
    std::string FCopyOf;  // what a form without a file of its own came from
    bool FBinary;
    bool FDirty = false;
    std::string FLastError;
    std::string FClassOffer;
    size_t FErrorCount = 0;
    size_t FChanges = 0;
    std::vector<TSessionObserver*> FObservers;
    std::unique_ptr<TProblems> FProblems;
    std::unique_ptr<TSessionTrace> FTraceLines;
    std::unique_ptr<TRunSource> FRun;
    std::unique_ptr<TCoverRest> FCover;  // of the run shown; made again with every run source
    statmach::TCoverage FCoverage;
    bool FCoverageShown = false;
    std::unique_ptr<TComparison> FComparison;
    size_t FGeneration = 0;  // bumped by every change of the form
    mutable size_t FComparedAt = SIZE_MAX;  // the generation the comparison was found at
    bool FComparisonLayout = false;
    std::string FLastRecording;
    TLevels FLevels;
    std::string FSubdiagramOffer;
    int32_t FCountAtChange = 0;  // the form's components at the last change: one more is a drop
    bool FFollowing = true;
    std::vector<TCrumb> FFollowed;  // where the run was at the last look
    uint64_t FFollowedAt = 0;       // how many states it had entered then
};

} // namespace designer
