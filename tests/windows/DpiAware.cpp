/*
 * Tries the finest DPI awareness first, falling to coarser ones on failure.
 */
#include "DpiAware.h"

#include <windows.h>

void BecomeDpiAware() {
    if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) &&
        !SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE))
        SetProcessDPIAware();
}
