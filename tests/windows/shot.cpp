// Waits for the launcher's window, saves a PNG of it, then closes it.
// Usage: shot.exe OUT.png
#include "Screen.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    HWND window = nullptr;
    for (int i = 0; i < 300 && !(window && IsWindowVisible(window)); ++i) {
        Sleep(100);
        window = FindWindowW(L"TForm1", nullptr);
    }
    if (!window) return 1;
    Sleep(1000);  // let it paint
    bool saved = SavePng(Capture(window), argv[1]);
    PostMessageW(window, WM_CLOSE, 0, 0);
    return saved ? 0 : 1;
}
