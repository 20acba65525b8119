#pragma once
// Forward declarations of the state-machine components.
// Threads: values and functions without shared state; any thread may use
// them, one thread per object at a time.

namespace statmach {
class TStateMachine;
class TStateControl;
class TStateNodeBase;
class TStateNode;
class TStateStart;
class TStateStop;
class TStateSubmachine;
class TStateBoolean;
class TStateTransition;
class TStateLinkBase;
class TStateLink;
class TStateConnector;
class TRunObserver;
struct TProblem;
struct TStateKind;
struct TStateReferenceInfo;
class TStateReference;
} // namespace statmach
