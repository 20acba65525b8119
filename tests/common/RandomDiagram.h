#pragma once
// Random state diagrams for tests and benchmarks.

#include <cstdint>

#include "platform/Controls/Form.h"
#include "statmach/Statmach.h"

namespace testing_support {

// A machine named Machine on Form, with a start state and Size more state
// controls (3 to 16 when Size is 0) of every kind, their references drawn at
// random from Seed: loops, unreachable states and dead ends come by
// themselves; transition elements often come from elsewhere than their
// FromState (a step a verifying machine refuses), and most machines verify.
statmach::TStateMachine* RandomDiagram(platform::TForm* Form, uint32_t Seed, int32_t Size = 0);

} // namespace testing_support
