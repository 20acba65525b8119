#include "Problems.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace designer {

using namespace platform;

namespace {

// A badge at the bottom right corner of each control a problem concerns,
// the worst problem's: a red disc for an error, an amber triangle for a
// warning, a small blue disc for a note. A note marks only the component it
// is told on (a loop's note would mark every state of the loop).
void PaintBadges(TCanvas& Canvas, const TRect& Area, const std::vector<statmach::TProblem>& Problems) {
    std::vector<std::pair<const TControl*, statmach::TProblemSeverity>> Marked;
    std::unordered_map<const TControl*, size_t> At;
    for (const statmach::TProblem& P : Problems)
        for (size_t I = 0; I < P.Components.size(); ++I) {
            if (P.Severity == statmach::psNote && I > 0) break;
            auto* C = dynamic_cast<const TControl*>(P.Components[I]);
            if (!C || !C->Parent()) continue;
            auto [It, New] = At.emplace(C, Marked.size());
            if (New)
                Marked.emplace_back(C, P.Severity);
            else
                Marked[It->second].second = std::min(Marked[It->second].second, P.Severity);
        }
    TCanvasSaver Saved(Canvas);
    Canvas.Pen()->SetMode(pmCopy);
    Canvas.Pen()->SetStyle(psSolid);
    Canvas.Pen()->SetWidth(1);
    Canvas.Brush()->SetStyle(bsSolid);
    for (const auto& [C, Severity] : Marked) {
        const TPoint Corner = C->Parent()->ClientToForm({C->Left() + C->Width(), C->Top() + C->Height()});
        // Inside the control's bounds, so that repainting the control repaints its badge.
        const int32_t X = Corner.X - 8, Y = Corner.Y - 8;
        if (X + 8 < Area.Left || X - 8 >= Area.Right || Y + 8 < Area.Top || Y - 8 >= Area.Bottom) continue;
        if (Severity == statmach::psNote) {
            Canvas.Pen()->SetColor(clNavy);
            Canvas.Brush()->SetColor(static_cast<TColor>(0xE07A3C));  // a mid blue
            Canvas.Ellipse(X - 4, Y - 4, X + 5, Y + 5);
            continue;
        }
        TColor Mark = clWhite;
        if (Severity == statmach::psError) {
            Canvas.Pen()->SetColor(clMaroon);
            Canvas.Brush()->SetColor(clRed);
            Canvas.Ellipse(X - 6, Y - 6, X + 7, Y + 7);
        } else {
            const TPoint Corners[] = {{X, Y - 7}, {X + 7, Y + 5}, {X - 7, Y + 5}};
            Canvas.Pen()->SetColor(static_cast<TColor>(0x00457A));  // a dark brown edge
            Canvas.Brush()->SetColor(static_cast<TColor>(0x00BFFF));  // amber
            Canvas.Polygon(Corners, 3);
            Mark = clBlack;
        }
        // The exclamation mark.
        Canvas.Brush()->SetColor(Mark);
        Canvas.FillRect({X, Y - 3, X + 1, Y + 2});
        Canvas.FillRect({X, Y + 3, X + 1, Y + 4});
    }
}

} // namespace

const std::vector<statmach::TProblem>& TProblems::List() const {
    if (FFoundAt != FGeneration) {
        FList = statmach::CheckForm(FForm, &FDesigner->Stored());
        FFoundAt = FGeneration;
    }
    return FList;
}

size_t TProblems::Count(statmach::TProblemSeverity Severity) const {
    size_t N = 0;
    for (const statmach::TProblem& P : List()) N += P.Severity == Severity;
    return N;
}

std::string TProblems::Summary() const {
    auto Say = [](size_t N, const char* Word) { return std::to_string(N) + " " + Word + (N == 1 ? "" : "s"); };
    std::string Out = Say(Count(statmach::psError), "error") + ", " + Say(Count(statmach::psWarning), "warning");
    if (size_t Notes = Count(statmach::psNote)) Out += ", " + Say(Notes, "note");
    return Out;
}

// The badges are part of the designer's overlay: painted with whatever part
// of the form is painted, never a copy of the whole picture. A change of the
// problems comes with a change of the form, which repaints it all. A form
// being read is not checked: a control may paint itself before the rest of
// the form is there.
void TProblems::PaintOver(TCanvas& Canvas, const TRect& Area) {
    if (FShown && !FForm->ComponentState().Contains(csLoading)) PaintBadges(Canvas, Area, List());
}

} // namespace designer
