#pragma once
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <vector>

namespace platform {
// Makes the platform's component classes known to the form reader. Called
// once at start-up, before any form is read.
void RegisterPlatformClasses();

class TClassInfo;
// The classes RegisterPlatformClasses makes known.
const std::vector<const TClassInfo*>& PlatformClasses();
} // namespace platform
