#pragma once
// File > Compare with...: what changed between another version of the form
// (a form file, or the form's own file as last saved) and the form as it
// stands, in statmach-diff's words, and the same marks over the diagram as
// its picture draws. Found again after every edit, so the list follows the
// form while it is open.

#include <memory>
#include <string>
#include <string_view>

#include "FormDiff.h"

namespace platform {
class TCanvas;
class TCustomForm;
}

namespace designer {

class TComparison {
public:
    // Reads Path as the version compared with; raises naming the file and
    // the place in it when it is no form.
    explicit TComparison(std::string Path);
    const std::string& Path() const { return FPath; }

    // The changes from Path's version to Now (the form as it stands, as its
    // file would hold it); found again only when Now differs from last time.
    const formdiff::TFormDiff& Against(std::string_view Now);
    // As last found; empty before the first Against.
    const formdiff::TFormDiff& Diff() const { return FDiff; }
    // The marks over Root, the form the last Against was given.
    void DrawMarks(platform::TCanvas& C, platform::TCustomForm* Root, bool WithLayout) const;

private:
    std::string FPath;
    formdiff::TFormModel FOld;
    std::string FNowData;
    std::unique_ptr<formdiff::TFormModel> FNow;  // the parts FDiff's changes point into
    formdiff::TFormDiff FDiff;
};

} // namespace designer
