#pragma once
// Attaching to a running program: its live endpoint's socket, the program's
// lines read and turned into the trace lines of Run mode, and the headless
// verbs that pause, step, continue, set breakpoints, take coverage, record
// and detach.

#include <iosfwd>
#include <string>
#include <vector>

namespace designer {

// A running program found in the runtime folder.
struct TLiveProgram {
    std::string Socket;  // the socket's path
    std::string Name;    // the program's name
    int Pid = 0;
};
// The programs whose sockets are in the runtime folder now, by pid; sockets
// whose program is gone are left out.
std::vector<TLiveProgram> FindLivePrograms();

// What --help says of the attach verbs.
std::string AttachHelp();

// statmach-designer --headless --attach TARGET --play ACTIONS: TARGET is a
// pid (its socket is looked for in the runtime folder, waiting up to ten
// seconds for it to appear) or a socket's path. Trace lines go to Out,
// faults to Errors. Returns 0 when all was done, 1 when the program could not
// be reached or an action could not be done, 2 for a bad script.
int PlayAttached(const std::string& Target, const std::string& Script, std::ostream& Out, std::ostream& Errors);

} // namespace designer
