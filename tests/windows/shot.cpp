// Waits for the launcher's window, saves a PNG of it, then closes it.
// Usage: shot.exe OUT.png
#include "Screen.h"

#include <algorithm>
#include <cstdlib>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    // Real pixels, not coordinates scaled for a program unaware of the scale.
    if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) SetProcessDPIAware();
    HWND window = nullptr;
    for (int i = 0; i < 1200 && !(window && IsWindowVisible(window)); ++i) {  // emulated starts are slow
        Sleep(100);
        window = FindWindowW(L"TForm1", nullptr);
    }
    if (!window) return 1;
    // Let it paint; an emulated launcher (KORVANE_PACE) takes longer.
    Sleep(1000 * std::max(1, _wtoi(_wgetenv(L"KORVANE_PACE") ? _wgetenv(L"KORVANE_PACE") : L"1")));
    bool saved = SavePng(Capture(window), argv[1]);
    PostMessageW(window, WM_CLOSE, 0, 0);
    return saved ? 0 : 1;
}
