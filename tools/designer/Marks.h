#pragma once
// What the designer draws over the form shown, which the form does not
// paint itself: on the whole picture of a screenshot, or on the part of the
// form the designer window holds.

namespace platform {
class TCanvas;
}

namespace designer {

class TSession;

// The coverage shown, a comparison's marks, the paths that cover the rest,
// and in Run mode the breakpoints, on Over in form coordinates.
void PaintMarks(const TSession& Session, platform::TCanvas& Over);

} // namespace designer
