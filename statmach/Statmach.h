#pragma once
// The state-machine components.
