#pragma once
// A form as one web page that opens anywhere: the diagram drawn as
// statmach-render draws it (inline SVG), and, with a recording of a live
// run, a timeline player over it (play, pause, step, a slider, speed), the
// current state highlighted and the coverage up to each moment. Nothing is
// fetched: the page holds its picture, its data and a small script of ours.

#include <string>

#include "Replay.h"
#include "platform/Component.h"

namespace html_view {

// A recording is read as the designer's replay reads it.
using designer::LoadRecording;
using designer::TRecording;

// statmach-export FORM -o VIEW.html [--recording RUN.trace]: writes the page
// of Root, the form read from the file Form as a designer reads it, to Out,
// with the run of Recording (read from RecordingPath) when there is one.
// Returns 0 when written, 1 when the recording is of another form (said on
// standard error); raises platform::Exception when the page cannot be made
// or written.
int WritePage(platform::TComponent* Root, const std::string& Form, const std::string& Out,
              const TRecording* Recording, const std::string& RecordingPath);

} // namespace html_view
