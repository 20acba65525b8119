#pragma once

#include <vector>

namespace platform {
// Makes the platform's component classes known to the form reader. Called
// once at start-up, before any form is read.
void RegisterPlatformClasses();

class TClassInfo;
// The classes RegisterPlatformClasses makes known.
const std::vector<const TClassInfo*>& PlatformClasses();
} // namespace platform
