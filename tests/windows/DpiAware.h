// The test programs see real pixels, as the launcher does: where the system
// scales windows for programs unaware of the scale, they would otherwise get
// coordinates scaled for them. Each program calls this first thing.
#pragma once

// Per-monitor v2 where the system has it, else what it has.
void BecomeDpiAware();
