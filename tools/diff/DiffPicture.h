#pragma once
// The new version of a form drawn as statmach-render draws it, with its
// changes marked (added green, changed amber, removed dashed red at the old
// place, moved as a faint outline at the old place) and the change list
// beside it, to PNG or SVG.

#include <string>
#include <string_view>

#include "FormDiff.h"

namespace platform {
class TCanvas;
class TCustomForm;
}

namespace formdiff {

// The marks alone, on C over Root (the new version, shown): added green,
// changed amber, removed dashed red and moved (WithLayout) a faint outline
// at the old place.
void DrawDiffMarks(platform::TCanvas& C, const TFormModel& Old, const TFormDiff& Diff, bool WithLayout,
                   platform::TCustomForm* Root);

// Writes the picture to Out (.png or .svg). NewData is the new version's
// file, read as a designer reads it. Raises an Exception when it cannot be
// read or written. Needs the application object with a window system.
void WriteDiffPicture(const TFormModel& Old, std::string_view NewData, const TFormDiff& Diff, bool WithLayout,
                      const std::string& Out);

} // namespace formdiff
