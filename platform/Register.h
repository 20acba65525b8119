#pragma once

namespace platform {
// Makes the platform's component classes known to the form reader. Called
// once at start-up, before any form is read.
void RegisterPlatformClasses();
} // namespace platform
