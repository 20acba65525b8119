#pragma once
// The designer window's panels, each with its own state and a file of its
// own; the window only lays them out and draws each once a frame. None
// reaches into a component but through the session, its designer and
// Reflection.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Inspect.h"
#include "Session.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace designer {

class TFormAreaWindowSystem;
class TCoverRest;
class TLiveRun;
class TReplayRun;
class TRunSource;

// The smallest window the panels are laid out for.
constexpr float MinWindowWidth = 800, MinWindowHeight = 560;
// The window's size this frame; Replace puts every panel in its place for
// it (the window was resized, or the layout reset) rather than only the
// first time.
void SetLayoutFrame(float W, float H, bool Replace);
// Where a panel goes, given in a window of 1280 x 800 and moved and sized
// to the window as it is: the first time the window opens, and whenever the
// layout frame says so.
void FirstPlace(float X, float Y, float W, float H);
// Runs Action; what it raises is a refusal, reported to the session.
void Guarded(TSession& Session, const std::function<void()>& Action);

// The component classes, a page each, with a picture of each class.
class TPalettePanel {
public:
    TPalettePanel(TSession& Session, SDL_Renderer* Renderer) : FSession(Session), FRenderer(Renderer) {}
    ~TPalettePanel();
    void Draw();
    // The class being dragged from the palette, "" when none: a release over
    // the form drops it there.
    const std::string& Dragged() const { return FDragged; }

private:
    SDL_Texture* Icon(const std::string& ClassName);
    std::string FDragged;

    TSession& FSession;
    SDL_Renderer* FRenderer;
    std::vector<std::pair<std::string, SDL_Texture*>> FIcons;
};

// The form's components as they hold each other; a click selects.
class TComponentTreePanel {
public:
    explicit TComponentTreePanel(TSession& Session) : FSession(Session) {}
    void Draw();
    // Edits the single selected component's name in place (F2).
    void BeginRename();
    // From F2 until Return or Escape: the keys are the name editor's.
    bool RenameUnderway() const { return !FRenamingName.empty(); }

private:
    void Tree(platform::TWinControl* Parent);
    // C's row, and inside it what C holds: its controls, and the machine a sub-state runs.
    void Row(platform::TControl* C);
    bool ShownNested(const statmach::TStateMachine* Machine) const;
    // The name editor in C's row while it is being renamed; true when it is.
    bool Renaming(platform::TComponent* C);

    TSession& FSession;
    std::string FRenamingName;                 // who is being renamed, by name: an undo may free it
    platform::TComponent* FRenaming = nullptr;  // found again each frame
    std::string FNewName;
    bool FFocusName = false;
    bool FNameActive = false;  // the name editor has had the keys
    std::map<const statmach::TStateMachine*, statmach::TStateControl*> FRunners;  // found again each frame
    std::set<const statmach::TStateMachine*> FWalk;  // the machines the row drawn now lies in
};

// The selected components' properties, an editor per kind of property.
class TInspectorPanel {
public:
    explicit TInspectorPanel(TSession& Session) : FSession(Session) {}
    void Draw();

private:
    TSession& FSession;
    TEventEditing FEvents;  // the event row being edited
};

// Run mode's controls and its trace, where the palette and inspector are in design mode.
class TRunPanel {
public:
    explicit TRunPanel(TSession& Session) : FSession(Session) {}
    void Draw();

private:
    // Each kind of run source's own controls around the common ones.
    void DrawRun(TSimulation& Run);
    void DrawLive(TLiveRun& Run);
    void DrawReplay(TReplayRun& Run, bool Moved);
    // Run > Cover the rest: the untaken items, a click shows the run that takes one.
    void DrawCover(TCoverRest& Cover);
    // The trace events up to now; scrolled to the last when Scroll.
    void DrawTrace(const TRunSource& Run, bool Scroll);
    TSession& FSession;
    bool FFollowTrace = true;
    std::string FRecordPath = "live.trace";  // where the live view's Record button writes
    // Words, said in the trace as they change (Whose: the run they are said of).
    const char* SayStatus(const std::string& Whose, const char* Words);
    std::string FSaid;                       // whose run, and what was said of it last
    int FSaidFrame = -2;                     // the frame it was said in
};

// The diagram checks' problems of the form as it stands: severity,
// component, message, and a quick fix where one is plain. A click on a row
// asks Show to select the component and bring it into view.
class TProblemsPanel {
public:
    TProblemsPanel(TSession& Session, std::function<void(platform::TComponent*)> Show)
        : FSession(Session), FShow(std::move(Show)) {}
    void Draw();

private:
    TSession& FSession;
    std::function<void(platform::TComponent*)> FShow;
};

// The line at the bottom: the selection, coverage, the zoom, the last refusal.
class TStatusLine {
public:
    // Zoom tells the form area's zoom in percent.
    TStatusLine(TSession& Session, std::function<int32_t()> Zoom) : FSession(Session), FZoom(std::move(Zoom)) {}
    void Draw();

private:
    TSession& FSession;
    std::function<int32_t()> FZoom;
};

// File > Compare with...: the changes from the other version to the form as
// it stands, in form order; a click on one selects the component it is
// about and Show brings it into view. Shown while the session compares.
class TComparePanel {
public:
    TComparePanel(TSession& Session, std::function<void(platform::TComponent*)> Show)
        : FSession(Session), FShow(std::move(Show)) {}
    void Draw();

private:
    TSession& FSession;
    std::function<void(platform::TComponent*)> FShow;
};

// Edit > Find: a name or caption to look for; Enter and F3 select the next
// component that holds it, and Show brings it into view.
class TFindPanel {
public:
    TFindPanel(TSession& Session, std::function<void()> Show) : FSession(Session), FShow(std::move(Show)) {}
    // Shows the panel with the keys in its text field.
    void Open() { FShown = FFocus = true; }
    // Selects the next component whose name or caption holds the text, and shows it.
    void FindNext();
    void Draw();

private:
    TSession& FSession;
    std::function<void()> FShow;
    bool FShown = false, FFocus = false;
    std::string FText;
};

// File > Attach to program: the programs open to attach, by name and pid.
class TAttachPanel {
public:
    explicit TAttachPanel(TSession& Session) : FSession(Session) {}
    void Open() { FShown = true; }
    void Draw();

private:
    TSession& FSession;
    bool FShown = false;
};

enum TDialogKind {
    dlgNone, dlgOpen, dlgSaveAs, dlgAskNew, dlgAskOpen, dlgAskQuit, dlgOpenCoverage, dlgSaveCoverage, dlgAskRun,
    dlgAskOpenFile, dlgReplay,
    dlgNewForm,       // the new form's class
    dlgClassOffer,    // the form renamed: its class too?
    dlgAskReplace,    // a save's file is there: replace it?
    dlgCompare,       // the form file to compare the form with
    dlgSubdiagram,    // a sub-state dropped: a new sub-diagram for it?
};

// The modal questions (a file's name, whether to save first) and message boxes.
class TDialogs {
public:
    // Quit is called once the user has agreed to end the program.
    TDialogs(TSession& Session, TFormAreaWindowSystem& Host, std::function<void()> Quit)
        : FSession(Session), FHost(Host), FQuit(std::move(Quit)) {}
    void Ask(TDialogKind Kind) { FDialog = Kind; }
    // Opens Path (a recent file), asking first whether to save unsaved changes.
    void OpenFile(std::string Path);
    // A message box; shown before any question.
    void Message(std::string Text) { FMessage = std::move(Text); }
    // Whether a dialog or message has the mouse and keys.
    bool Up() const { return FDialog != dlgNone || !FMessage.empty(); }
    void Draw();

private:
    TSession& FSession;
    TFormAreaWindowSystem& FHost;
    std::function<void()> FQuit;
    TDialogKind FDialog = dlgNone;
    bool FDialogOpened = false;
    std::string FPathInput;
    std::string FMessage;
    std::string FOpenPath;  // what dlgAskOpenFile opens once answered
    std::string FPathError;  // why the name in a file dialog is not taken
    std::string FClassOffer;  // what dlgClassOffer offers
    std::string FSubdiagramFor;  // the sub-state dlgSubdiagram offers a sub-diagram for
    std::string FButtonNoted;    // where its button was last said to be
    // A save waiting for dlgAskReplace's answer: where, and what to do then.
    std::string FReplacePath;
    std::function<void(const std::string&)> FReplaceThen;
};

} // namespace designer
