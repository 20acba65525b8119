#pragma once
// Forward declarations of the state-machine components.

namespace statmach {
class TStateMachine;
class TStateControl;
class TStateNodeBase;
class TStateNode;
class TStateStart;
class TStateStop;
class TStateBoolean;
class TStateTransition;
class TStateLinkBase;
class TStateLink;
class TStateConnector;
class TRunObserver;
} // namespace statmach
