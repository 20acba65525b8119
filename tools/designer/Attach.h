#pragma once
// Attaching to a running program: its live endpoint's socket, the program's
// lines read and turned into the trace lines of Run mode, and the headless
// verbs that pause, step, continue, set breakpoints, take coverage, record
// and detach. The window's live view reads through the same client.

#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "script/Script.h"
#include "statmach/live/Protocol.h"

namespace designer {

using TAction = script::TStep;

// A running program found in the runtime folder.
struct TLiveProgram {
    std::string Socket;  // the socket's path
    std::string Name;    // the program's name
    int Pid = 0;
};
// The programs whose sockets are in the runtime folder now, by pid; sockets
// whose program is gone are left out.
std::vector<TLiveProgram> FindLivePrograms();
// A pid's socket, or a socket's path as it is; waits up to WaitMs for a pid's
// socket to appear. "" when there is none.
std::string LiveSocket(const std::string& Target, int WaitMs);

// One attachment. Trace gets the trace lines of Run mode ("enter NAME
// CAPTION", "pause NAME", "ended WHY"), Note what a person should read.
class TLiveClient {
public:
    TLiveClient(std::function<void(const std::string&)> Trace, std::function<void(const std::string&)> Note);
    ~TLiveClient();
    TLiveClient(const TLiveClient&) = delete;
    TLiveClient& operator=(const TLiveClient&) = delete;

    // Connects and reads the hello up to "ready"; raises saying why not.
    void Open(const std::string& Path);
    bool Send(const std::string& Line);
    // Sends a command and reads up to the program's "ok" for it; false when
    // it went away first. After the ok of continue or step nothing is held.
    bool Command(const std::string& Verb, const std::string& Argument = "");
    // The next message, handled; waits up to a minute. False when the
    // program is gone, the wait took too long or what came was bad.
    bool Next(statmach::live::TMessage& M);
    // Handles what has come, without waiting; false once the program is gone.
    bool Poll();
    // Asks for the form as it is now and waits for it; raises when it does not come.
    std::string Stream();
    // Tells the program it goes on alone, reads what it had sent, closes.
    void Detach();
    // Records the run from now on for a later replay: the hello, each
    // machine's state, the form as it is now (asked for and waited for) and
    // every line after. Kept in memory and written to Path, whole and never
    // half, when the recording stops: StopRecording, detaching, the program
    // ending or the client going away. Raises when the form does not come.
    void Record(const std::string& Path);
    // Writes what was recorded; false (and a note) when it could not be.
    bool StopRecording();
    bool Recording() const { return !FRecordPath.empty(); }
    const std::string& RecordPath() const { return FRecordPath; }
    // The last recording written whole, in full ("" when none was).
    const std::string& Recorded() const { return FRecordedPath; }
    // A recording that could not be written or was cut at its bound.
    bool RecordLost() const { return FRecordLost; }

    bool Gone() const { return FGone; }
    // The program sent what cannot be read: said, and the attachment ends.
    bool Broken() const { return FBroken; }
    // Every machine seen running has ended its run (a single step is no end).
    bool RunsEnded() const;
    // Whether machine FORM.MACHINE is of a form with sub-diagrams (a sub-state
    // of it runs a machine, as its machine lines said): its enter lines then
    // name their machine, as Run mode's do.
    bool NestedMachine(const std::string& Machine) const;
    // Some machine runs now: it was running when attached (or entered a
    // state since) and has not ended its run after.
    bool Running() const;
    const std::string& Fault() const { return FFault; }
    uint64_t Entered() const { return FEntered; }
    bool Held() const { return FHeld; }
    // The last coverage the program sent (asked for, or its final one).
    const std::string* Coverage() const { return FHaveCoverage ? &FCoverage : nullptr; }
    void ForgetCoverage() { FHaveCoverage = false; }
    bool Refused() const { return FRefused; }
    const std::string& Program() const { return FProgram; }
    const std::string& Pid() const { return FPid; }
    // Told of every message as it is handled.
    std::function<void(const statmach::live::TMessage&)> OnMessage;
    // Where the trace lines go from now on.
    void TellTraceTo(std::function<void(const std::string&)> Trace) { FTraceOut = std::move(Trace); }

private:
    bool Read(int TimeoutMs);
    void MarkGone();
    void Break(const std::string& Fault);
    void Handle(const statmach::live::TMessage& M);
    void Keep(const std::string& Line);

    std::function<void(const std::string&)> FTraceOut, FNote;
    int FFd = -1;
    statmach::live::TMessageReader FReader;
    std::deque<statmach::live::TMessage> FQueue;
    std::string FHeader;       // what came up to "ready": a recording begins with it
    bool FReady = false;
    std::string FRecordPath;   // "" when not recording
    std::string FRecordedPath;  // the last recording written
    std::string FRecorded;
    std::string FHeldCoverage;  // the last coverage line, recorded at the end
    std::set<std::string> FRunning, FRunsEnded;  // machines, by FORM.MACHINE
    std::set<std::string> FNestedForms;  // forms whose sub-states run machines
    bool FBroken = false;
    bool FRecordLost = false;
    bool FGone = false;
    bool FDetaching = false;
    bool FHeld = false;
    bool FHaveCoverage = false;
    bool FRefused = false;
    std::string FCoverage;
    std::string FFault;
    std::string FProgram, FPid;
    uint64_t FEntered = 0;
};

// What --help says of the attach verbs.
std::string AttachHelp();
// The attach verbs' language and words, as the help writer reads them.
script::TMode AttachMode();

// statmach-designer --headless --attach TARGET --play ACTIONS: TARGET is a
// pid (its socket is looked for in the runtime folder, waiting up to thirty
// seconds for it to appear) or a socket's path. Trace lines go to Out,
// faults to Errors. Returns 0 when all was done, 1 when the program could not
// be reached or an action could not be done, 2 for a bad script.
int PlayAttached(const std::string& Target, const std::string& Script, std::ostream& Out, std::ostream& Errors);

} // namespace designer
