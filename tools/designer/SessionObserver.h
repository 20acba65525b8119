#pragma once
// What a designing session tells those who watch it: the problems, the
// trace. The session knows them only as this; each is told of the form's
// changes and draws over the form or writes what it is told as it likes.

#include <string>

#include "platform/Graphics/Canvas.h"

namespace designer {

class TSessionObserver {
public:
    virtual ~TSessionObserver() = default;
    // The form changed, or components were freed or made: what was found in
    // it before may name what is gone.
    virtual void FormChanged() {}
    // A form is there afresh (a new one, one opened): what was said of the
    // one before is forgotten, the new one taken as it is.
    virtual void FormOpened() {}
    // The designer's overlay, painted with whatever part of the form is painted.
    virtual void PaintOver(platform::TCanvas& /*Canvas*/, const platform::TRect& /*Area*/) {}
    // A line of the session's trace: an edit ("modified", "wire ...",
    // "select ..."), a refusal ("error ..."), the run's events.
    virtual void Told(const std::string& /*Line*/) {}
    // The session looks at what changed since its last look.
    virtual void Look() {}
};

} // namespace designer
