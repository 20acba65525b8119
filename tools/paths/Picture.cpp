// A run drawn over the diagram: each step numbered where it is taken.

#include <map>

#include "Paths.h"
#include "platform/Graphics/Canvas.h"
#include "statmach/Coverage.h"
#include "statmach/Statmach.h"

namespace paths {

using namespace statmach;

void PaintRun(platform::TCanvas& Canvas, const TRun& Run) {
    constexpr platform::TColor Ink = static_cast<platform::TColor>(0x000080F0);  // orange
    Canvas.Font()->SetName("Arial");
    Canvas.Font()->SetHeight(-10);
    std::map<const TStateConnector*, int32_t> Numbers;  // already on a connector: the next sits beside
    for (size_t K = 1; K < Run.Entries.size(); ++K) {
        TStateControl* From = Run.Entries[K - 1].State;
        TStateControl* To = Run.Entries[K].State;
        TStateMachine* Machine = To->StateMachine();
        const platform::TPoint O = Machine->ClientToForm({0, 0});
        platform::TPoint At{To->Left() + O.X, To->Top() + O.Y};  // a step drawn by no line: at its target
        for (const TConnectorKey& Key : ConnectorsOfStep(From, To)) {
            auto* Holder = Key.Owner == From->Name() ? From : To;
            TStateConnector* C = Holder->Connectors(Key.Index);
            TConnectorLines Lines;
            if (!C->GetLines(Lines)) continue;
            platform::TPoint Points[5];
            for (int I = 0; I < 5; ++I) Points[I] = {Lines[I].X + O.X, Lines[I].Y + O.Y};
            Canvas.Pen()->SetStyle(platform::psSolid);
            Canvas.Pen()->SetColor(Ink);
            Canvas.Pen()->SetWidth(3);
            Canvas.Polyline(Points, 5);
            At = {(Points[1].X + Points[3].X) / 2 + 14 * Numbers[C]++, (Points[1].Y + Points[3].Y) / 2};
        }
        const std::string N = std::to_string(K);
        const int32_t W = std::max(Canvas.TextWidth(N) + 6, 14), H = Canvas.TextHeight(N) + 2;
        Canvas.Pen()->SetWidth(1);
        Canvas.Brush()->SetStyle(platform::bsSolid);
        Canvas.Brush()->SetColor(Ink);
        Canvas.Ellipse(At.X - W / 2, At.Y - H / 2, At.X - W / 2 + W, At.Y - H / 2 + H);
        Canvas.Brush()->SetStyle(platform::bsClear);
        Canvas.Font()->SetColor(platform::clWhite);
        Canvas.TextOut(At.X - Canvas.TextWidth(N) / 2, At.Y - H / 2 + 1, N);
    }
    Canvas.Pen()->SetWidth(1);
}

} // namespace paths
