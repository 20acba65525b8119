/*
 * Hands the static descriptions of the components to three receivers: the platform's class
 * registry, the table of state kinds and the designer's palette. The two functions do not call
 * each other and each keeps lists of its own, so a new component has to be entered in every list
 * it belongs to.
 */
#include "statmach/Register.h"

#include "platform/Designer.h"
#include "platform/Reflection.h"
#include "platform/Register.h"
#include "statmach/Statmach.h"

namespace statmach {

void RegisterStatmachClasses() {
    platform::RegisterPlatformClasses();
    for (const platform::TClassInfo* C :
         {&TStateMachine::StaticClass(), &TStateNode::StaticClass(), &TStateStart::StaticClass(),
          &TStateStop::StaticClass(), &TStateBoolean::StaticClass(), &TStateTransition::StaticClass(),
          &TStateLink::StaticClass(), &TStateSubmachine::StaticClass()})
        platform::RegisterClass(*C);
    // The kinds of state the tools know, in the palette's order.
    for (const TStateKind* K : {&TStateNode::StaticKind(), &TStateTransition::StaticKind(),
                                &TStateBoolean::StaticKind(), &TStateLink::StaticKind(),
                                &TStateStart::StaticKind(), &TStateStop::StaticKind(),
                                &TStateSubmachine::StaticKind()})
        RegisterStateKind(*K);
}

void Register() {
    // TStateSubmachine is left out of this page although its class and kind are registered above.
    platform::RegisterComponents("Logic", {&TStateMachine::StaticClass(), &TStateNode::StaticClass(),
                                           &TStateTransition::StaticClass(), &TStateBoolean::StaticClass(),
                                           &TStateLink::StaticClass(), &TStateStart::StaticClass(),
                                           &TStateStop::StaticClass()});
}

} // namespace statmach
