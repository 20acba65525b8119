#pragma once
// The hidden machine the posted-step benchmarks run: ten plain states in a
// ring, each one's default transition the next, started at the first and
// warmed up. The form is the caller's to free.

#include "platform/Controls/Form.h"
#include "statmach/Statmach.h"

namespace bench {
platform::TForm* StartHiddenRing(statmach::TStateMachine*& Machine);
}
