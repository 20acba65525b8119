#pragma once
// A form as one web page that opens anywhere: the diagram drawn as
// statmach-render draws it (inline SVG), and, with a recording of a live
// run, a timeline player over it (play, pause, step, a slider, speed), the
// current state highlighted and the coverage up to each moment. Nothing is
// fetched: the page holds its picture, its data and a small script of ours.

#include <string>

namespace html_view {

// statmach-export FORM -o VIEW.html [--recording RUN.trace]. Returns the exit
// status: 0 written, 1 when the form or the recording could not be read (or
// do not belong together) or the page could not be written.
int ExportHtml(const std::string& Form, const std::string& Out, const std::string& Recording);

} // namespace html_view
