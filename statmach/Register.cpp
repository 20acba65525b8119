#include "statmach/Register.h"

#include "platform/Reflection.h"
#include "platform/Register.h"
#include "statmach/Statmach.h"

namespace statmach {

void RegisterStatmachClasses() {
    platform::RegisterPlatformClasses();
    for (const platform::TClassInfo* C :
         {&TStateMachine::StaticClass(), &TStateNode::StaticClass(), &TStateStart::StaticClass(),
          &TStateStop::StaticClass(), &TStateBoolean::StaticClass(), &TStateTransition::StaticClass(),
          &TStateLink::StaticClass()})
        platform::RegisterClass(*C);
}

} // namespace statmach
