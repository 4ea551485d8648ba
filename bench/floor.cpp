// The floor to measure the launcher against: the least Win32 GUI program
// that shows one window and, on a button press, starts ps2client.exe from
// its own folder with CreateProcessW.
#include <windows.h>

namespace {

constexpr int kRunId = 100;

void StartPs2client() {
    wchar_t program[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, program, MAX_PATH);
    while (n && program[n - 1] != L'\\') --n;
    lstrcpynW(program + n, L"ps2client.exe", MAX_PATH - int(n));
    wchar_t line[] = L"ps2client.exe -h 192.168.0.10 execee host:/korvane.elf \"-cdimage=host:\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (CreateProcessW(program, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND && LOWORD(wp) == kRunId) {
        StartPs2client();
        return 0;
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = L"Floor";
    RegisterClassW(&wc);
    HWND window = CreateWindowW(L"Floor", L"Floor", WS_OVERLAPPEDWINDOW, 431, 279, 307, 316, nullptr, nullptr,
                                instance, nullptr);
    CreateWindowW(L"BUTTON", L"Run", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 205, 104, 75, 25, window,
                  reinterpret_cast<HMENU>(INT_PTR(kRunId)), instance, nullptr);
    ShowWindow(window, show);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
