#pragma once
// The benchmarks' large diagram: 1,000 state controls of every kind in a
// grid on a 4000 x 3000 form, each joined to the next.

#include "platform/Controls/Form.h"

namespace bench {

platform::TForm* MakeLargeDiagram();

} // namespace bench
