#pragma once
// The benchmarks' large diagram: 1,000 state controls of every kind in a
// grid on a 4000 x 3000 form, each joined to the next. Asked for more, the
// grid is 100 columns of the generated 10,000-state form's pitch (90 x 50,
// controls of 69 x 35), on a form as large as it needs.

#include "platform/Controls/Form.h"

namespace bench {

platform::TForm* MakeLargeDiagram(int32_t Count = 1000);

} // namespace bench
