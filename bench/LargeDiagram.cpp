#include "LargeDiagram.h"

#include <string>
#include <vector>

#include "platform/Application.h"
#include "statmach/Statmach.h"

using namespace platform;
using namespace statmach;

namespace bench {

TForm* MakeLargeDiagram() {
    auto* F = new TForm(Application);
    F->SetClientWidth(4000);
    F->SetClientHeight(3000);
    auto* M = new TStateMachine(F);
    M->SetParent(F);
    M->SetAlign(alClient);
    M->SetOptions({soInteractive});
    M->Show();
    std::vector<TStateControl*> Controls;
    for (int32_t I = 0; I < 1000; ++I) {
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
        C->SetBounds(20 + (I % 40) * 98, 20 + (I / 40) * 115, I % 5 == 3 ? 41 : 80, 41);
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
