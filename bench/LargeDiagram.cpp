/*
 * Fills a form with state controls row by row, then joins them in a second pass, when even the
 * last one has a successor to point at. A control's index alone fixes its kind, name and cell, so
 * other code can find one by name and know what it is.
 */
#include "LargeDiagram.h"

#include <string>
#include <vector>

#include "platform/Application.h"
#include "statmach/Statmach.h"

using namespace platform;
using namespace statmach;

namespace bench {

TForm* MakeLargeDiagram(int32_t Count) {
    const bool Large = Count > 1000;
    const int32_t Columns = Large ? 100 : 40, PitchX = Large ? 90 : 98, PitchY = Large ? 50 : 115;
    const int32_t Width = Large ? 69 : 80, Height = Large ? 35 : 41;
    auto* F = new TForm(Application);
    F->SetClientWidth(Large ? Columns * PitchX + 40 : 4000);
    // The added row makes room for a partly filled last one: 1,050 controls give 1050 / 100 + 1 =
    // 11 rows, so 11 * 50 + 40 = 590.
    F->SetClientHeight(Large ? (Count / Columns + 1) * PitchY + 40 : 3000);
    auto* M = new TStateMachine(F);
    M->SetParent(F);
    M->SetAlign(alClient);
    M->SetOptions({soInteractive});
    M->Show();
    std::vector<TStateControl*> Controls;
    for (int32_t I = 0; I < Count; ++I) {
        TStateControl* C;
        switch (I % 5) {
        case 0: C = new TStateNode(F); break;
        case 1: C = new TStateBoolean(F); break;
        case 2: C = new TStateTransition(F); break;
        case 3: C = new TStateLink(F); break;
        default: C = new TStateStart(F); break;
        }
        C->SetName("S" + std::to_string(I));
        C->SetParent(M);
        // Links (I % 5 == 3) are as wide as they are high.
        C->SetBounds(20 + (I % Columns) * PitchX, 20 + (I / Columns) * PitchY, I % 5 == 3 ? Height : Width, Height);
        C->SetHint("State " + std::to_string(I));
        Controls.push_back(C);
    }
    for (size_t I = 0; I < Controls.size(); ++I) {
        TStateControl* Next = Controls[(I + 1) % Controls.size()];
        if (auto* N = dynamic_cast<TStateNode*>(Controls[I])) N->SetDefaultTransition(Next);
        if (auto* B = dynamic_cast<TStateBoolean*>(Controls[I])) B->SetTrueState(Next);
        if (auto* T = dynamic_cast<TStateTransition*>(Controls[I])) T->SetToState(Next);
        if (auto* L = dynamic_cast<TStateLink*>(Controls[I])) L->SetDestination(Next);
    }
    F->Show();
    return F;
}

} // namespace bench
