#pragma once
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

namespace statmach {
// Makes the state-machine component classes known to the form reader (and
// the platform's own classes with them). Called once at start-up.
void RegisterStatmachClasses();
// Places the seven component classes on a form designer's palette page
// "Logic", in palette order; the designer calls it when it loads the
// components. Without a form designer's handler the platform refuses it.
void Register();
} // namespace statmach
