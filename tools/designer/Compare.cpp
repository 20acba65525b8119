/*
 * Keeps one form read from a file and compares it with the current form's text, reusing the last
 * result while that text stays the same.
 */
#include "Compare.h"

#include "DiffPicture.h"

namespace designer {

// FOld is read through FPath, so FPath must stay declared first.
TComparison::TComparison(std::string Path) : FPath(std::move(Path)), FOld(formdiff::ReadFormFile(FPath)) {}

const formdiff::TFormDiff& TComparison::Against(std::string_view Now) {
    if (FNow && Now == FNowData) return FDiff;
    auto Model = std::make_unique<formdiff::TFormModel>(formdiff::TFormModel::Read(Now));
    FDiff = formdiff::DiffForms(FOld, *Model);
    FNow = std::move(Model);
    FNowData.assign(Now);
    return FDiff;
}

void TComparison::DrawMarks(platform::TCanvas& C, platform::TCustomForm* Root, bool WithLayout) const {
    formdiff::DrawDiffMarks(C, FOld, FDiff, WithLayout, Root);
}

} // namespace designer
