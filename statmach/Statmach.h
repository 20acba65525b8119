#pragma once
// The state-machine components: everything a program that uses them includes.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include "statmach/Checks.h"
#include "statmach/Connector.h"
#include "statmach/Coverage.h"
#include "statmach/StateBoolean.h"
#include "statmach/StateControl.h"
#include "statmach/StateKind.h"
#include "statmach/StateLink.h"
#include "statmach/StateMachine.h"
#include "statmach/StateNodes.h"
#include "statmach/StateSubmachine.h"
#include "statmach/StateTransition.h"
#include "statmach/Register.h"
