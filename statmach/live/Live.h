#pragma once
// The live endpoint: a running program opens a Unix-domain socket in the
// user's runtime folder, and a designer attached there watches its machines
// run (states entered and left, transitions, exceptions, coverage) and may
// pause, step and set breakpoints. docs/live-protocol.md has the protocol.
//
// The program never waits for the peer: events go into a bounded ring that a
// thread of the endpoint's own sends from; a peer that falls behind loses
// events (it is told how many). Commands from the peer run on the loop's
// thread, posted there. Only the user who runs the program may attach.
//
// Every function here is called on the loop's thread.

#include <string>

namespace statmach::live {

// How the live endpoint opens.
struct TLiveOptions {
    // Hold the first state entered until a peer has attached and said
    // continue or step (or detached): a run watched from its very start.
    bool WaitForPeer = false;
    // Where the socket goes; empty for the runtime folder (LiveFolder).
    std::string Folder;
};

// Opens the endpoint and watches the machines of every form the application
// has now (forms made later are picked up when a peer attaches). Returns the
// socket's path. Raises platform::Exception when the socket cannot be made; a
// second call while open changes nothing and returns the same path.
std::string StartLiveEndpoint(const TLiveOptions& Options = {});
// STATMACH_LIVE=1 opens the endpoint, STATMACH_LIVE=wait opens it waiting for
// a peer; unset, empty or 0 does nothing. A failure is told on the standard
// error stream and the program runs on without it. True when it is open.
bool StartLiveEndpointFromEnvironment();
// Sends an attached peer the final coverage and "bye", closes and removes the
// socket. Before the application and its forms go.
void StopLiveEndpoint();
bool LiveEndpointOpen();
// The folder the sockets go in: $XDG_RUNTIME_DIR/statmach, else a folder of
// this user's own (0700) in $TMPDIR or /tmp; made when missing, and refused
// (empty, with Error) when it is a link, not a folder, another user's or open
// to others.
std::string LiveFolder(std::string& Error);

} // namespace statmach::live
