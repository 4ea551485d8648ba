// The floor to measure the launcher against: the same window, written as
// plainly as Win32 allows. Nine controls at the same places, the message
// font, the red 19 px Arial warning, the hint on the address field, the
// same icon and manifest; Run starts ps2client.exe from its own folder.
// What the launcher costs beyond this is the cost of its own code.
#include <windows.h>
#include <commctrl.h>

#include <utility>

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
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wp) == kRunId) StartPs2client();
        return 0;
    case WM_CTLCOLORSTATIC:
        SetTextColor(reinterpret_cast<HDC>(wp), GetDlgCtrlID(reinterpret_cast<HWND>(lp)) == 1 ? RGB(255, 0, 0) : 0);
        SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

struct Child {
    const wchar_t* cls;
    const wchar_t* text;
    int x, y, w, h, id;
    DWORD style, exStyle;
};

const Child kChildren[] = {
    {L"EDIT", L"", 8, 72, 272, 21, 2, ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE},
    {L"BUTTON", L"Запустить", 205, 104, 75, 25, kRunId, WS_TABSTOP, 0},
    {L"BUTTON", L"Открыть", 128, 104, 75, 25, 3, WS_TABSTOP, 0},
    {L"STATIC", L"IP-адрес приставки", 16, 15, 101, 14, 4, SS_NOPREFIX, 0},
    {L"EDIT", L"192.168.0.10", 128, 8, 152, 21, 5, ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE},
    {L"STATIC", L"Путь к образу диска", 16, 48, 106, 14, 6, SS_NOPREFIX, 0},
    {L"BUTTON", L"О программе", 208, 248, 75, 25, 7, WS_TABSTOP, 0},
    {L"STATIC", L"Программа работать не будет, если в пути к образу диска будут встречаться русские символы", 8,
     144, 273, 89, 1, SS_CENTER | SS_NOPREFIX, 0},
    {L"STATIC", L"© run-korvane", 104, 256, 100, 14, 8, SS_NOPREFIX, 0},
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSW wc{};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = L"Floor";
    RegisterClassW(&wc);
    RECT frame{0, 0, 291, 277};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_CONTROLPARENT);
    HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, L"Floor", L"Run  korvane", WS_OVERLAPPEDWINDOW, 431, 279,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance,
                                  nullptr);

    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    HFONT arial = CreateFontW(-19, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, VARIABLE_PITCH, L"Arial");
    HWND address = nullptr;
    for (const Child& c : kChildren) {
        HWND child = CreateWindowExW(c.exStyle, c.cls, c.text, c.style | WS_CHILD | WS_VISIBLE, c.x, c.y, c.w, c.h,
                                     window, reinterpret_cast<HMENU>(INT_PTR(c.id)), instance, nullptr);
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(c.id == 1 ? arial : font), FALSE);
        if (c.id == 5) address = child;
    }

    HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr, instance,
                               nullptr);
    wchar_t hint[] = L"Введите IP-адрес приставки";
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window;
    tool.uId = reinterpret_cast<UINT_PTR>(address);
    tool.lpszText = hint;
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));

    for (auto [which, metric] : {std::pair{ICON_BIG, SM_CXICON}, std::pair{ICON_SMALL, SM_CXSMICON}}) {
        const int size = GetSystemMetrics(metric);
        SendMessageW(window, WM_SETICON, which,
                     reinterpret_cast<LPARAM>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, size, size, 0)));
    }

    ShowWindow(window, show);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(window, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    DeleteObject(font);
    DeleteObject(arial);
    return 0;
}
