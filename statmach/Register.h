#pragma once

namespace statmach {
// Makes the state-machine component classes known to the form reader (and
// the platform's own classes with them). Called once at start-up.
void RegisterStatmachClasses();
} // namespace statmach
