/*
 * Creates all ten states before linking them, because a link needs its target to exist, then
 * starts the machine and processes messages.
 */
#include "HiddenRing.h"

#include <array>

#include "platform/Application.h"

using namespace platform;
using namespace statmach;

TForm* bench::StartHiddenRing(TStateMachine*& Machine) {
    auto* Form = new TForm(Application);
    Machine = new TStateMachine(Form);
    Machine->SetParent(Form);
    Machine->SetOptions({soVerifyTransitions});
    std::array<TStateNode*, 10> Ring{};
    for (auto& N : Ring) {
        N = new TStateNode(Form);
        N->SetParent(Machine);
    }
    // The modulo closes the ring: state 9 leads to (9 + 1) % 10 = 0.
    for (size_t I = 0; I < Ring.size(); ++I) Ring[I]->SetDefaultTransition(Ring[(I + 1) % Ring.size()]);
    Machine->SetState(Ring[0]);
    Machine->Execute();
    for (int I = 0; I < 100; ++I) Application->ProcessOneMessage();  // warm up the queue
    return Form;
}
