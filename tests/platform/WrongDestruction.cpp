// Each wrong way to end a component, one per macro, must not compile; without
// a macro, the right ways must. Compiled by expect_compile.cmake (CTest), never
// linked: components go by TObject::Free or their owner, or a TOwned.

#include <memory>

#include "platform/Component.h"
#include "platform/Controls/StdCtrls.h"
#include "statmach/Statmach.h"

class TMyNode : public statmach::TStateNode {
    PLATFORM_CLASS(TMyNode, statmach::TStateNode)

#ifndef WRONG_PUBLIC_DESTRUCTOR
protected:
    ~TMyNode() override = default;
#endif

public:
    using statmach::TStateNode::TStateNode;
};

PLATFORM_IMPLEMENT_CLASS(TMyNode)

void Use() {
#if defined(WRONG_UNIQUE_PTR)
    std::unique_ptr<statmach::TStateNode> Node(new statmach::TStateNode(nullptr));
#elif defined(WRONG_STACK)
    statmach::TStateMachine Machine(nullptr);
#elif defined(WRONG_DELETE)
    auto* Button = new platform::TButton(nullptr);
    delete Button;
#else
    platform::TOwned<statmach::TStateMachine> Machine = platform::MakeOwned<statmach::TStateMachine>(nullptr);
    auto Node = platform::MakeOwned<TMyNode>(Machine.get());
    Node.reset();
    platform::TObject::Free(new platform::TButton(nullptr));
#endif
}
