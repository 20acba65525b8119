#pragma once
// The state-machine components: everything a program that uses them includes.

#include "statmach/Checks.h"
#include "statmach/Connector.h"
#include "statmach/Coverage.h"
#include "statmach/StateBoolean.h"
#include "statmach/StateControl.h"
#include "statmach/StateLink.h"
#include "statmach/StateMachine.h"
#include "statmach/StateNodes.h"
#include "statmach/StateTransition.h"
#include "statmach/Register.h"
