#pragma once
// Edit > Arrange: the automatic layout (Graphviz's dot, on the grid) of the
// selected states, or of every state of the selected machines, or, with
// nothing of either selected, of every machine on the form. One undo step.

#include "platform/Designer.h"

namespace designer {

// True when there is something to arrange.
bool CanArrange(const platform::TFormDesigner& Designer);
// Raises platform::Exception when nothing can be arranged or Graphviz fails.
void Arrange(platform::TFormDesigner& Designer);

} // namespace designer
