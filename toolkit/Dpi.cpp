#include "Dpi.h"

#include "SystemLibraries.h"

#include <algorithm>
#include <cstdlib>

namespace tk {

using sys::SystemFunction;

namespace {

// These exist from Windows 10 on; the program also runs on Windows 7, so
// they are found at run time and declared here rather than by the headers.
using DpiAwarenessContext = HANDLE;
const auto kPerMonitorAwareV2 = reinterpret_cast<DpiAwarenessContext>(-4);
const auto kPerMonitorAware = reinterpret_cast<DpiAwarenessContext>(-3);

template <class F>
F* User32(const char* name) {
    return SystemFunction<F>(L"user32.dll", name);
}

UINT SystemDpi() {
    // Windows 10 1607 and later say it without a screen DC.
    static auto* forSystem = User32<UINT WINAPI()>("GetDpiForSystem");
    if (forSystem)
        if (UINT dpi = forSystem()) return dpi;
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? UINT(dpi) : kDesignDpi;
}

// Accessibility's "Make text bigger" (Windows 10 and later), in percent.
int TextScaleSetting() {
    DWORD percent = 0, size = sizeof percent;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Accessibility", L"TextScaleFactor",
                     RRF_RT_REG_DWORD, nullptr, &percent, &size) != ERROR_SUCCESS)
        return 100;
    return int(std::clamp<DWORD>(percent, 100, 500));
}

}  // namespace

void DeclareDpiAwareness() {
    using SetContext = BOOL WINAPI(DpiAwarenessContext);
    if (auto* set = User32<SetContext>("SetProcessDpiAwarenessContext"))
        if (set(kPerMonitorAwareV2) || set(kPerMonitorAware)) return;
    SetProcessDPIAware();
}

UINT DpiFor(HWND hwnd) {
    static auto* forWindow = User32<UINT WINAPI(HWND)>("GetDpiForWindow");
    if (hwnd && forWindow)
        if (UINT dpi = forWindow(hwnd)) return dpi;
    return SystemDpi();
}

MessageFont UserMessageFont(UINT dpi) {
    using ForDpi = BOOL WINAPI(UINT, UINT, void*, UINT, UINT);
    static auto* forDpi = User32<ForDpi>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!forDpi || !forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, int(dpi), int(SystemDpi()));
    }
    MessageFont result;
    LOGFONTW& font = result.font = metrics.lfMessageFont;
    // Whether Windows has already applied the text size to the message font
    // is not known, so the larger of the two counts, once. The font's size
    // is read in 96-DPI units, as it is set: read at dpi, its rounding would
    // count as text size.
    const int design = DpiScale(kDesignFontHeight, dpi), height = std::abs(int(font.lfHeight));
    const int ownPercent = MulDiv(MulDiv(height, int(kDesignDpi), int(dpi)), 100, kDesignFontHeight);
    const int setting = TextScaleSetting();
    result.textPercent = std::max({100, ownPercent, setting});
    if (setting > 100 && MulDiv(design, setting, 100) > height) font.lfHeight = -MulDiv(design, setting, 100);
    return result;
}

int SystemMetricFor(int index, UINT dpi) {
    static auto* forDpi = User32<int WINAPI(int, UINT)>("GetSystemMetricsForDpi");
    return forDpi ? forDpi(index, dpi) : MulDiv(GetSystemMetrics(index), int(dpi), int(SystemDpi()));
}

void AdjustWindowRectFor(RECT& rect, DWORD style, DWORD exStyle, UINT dpi) {
    using ForDpi = BOOL WINAPI(RECT*, DWORD, BOOL, DWORD, UINT);
    static auto* forDpi = User32<ForDpi>("AdjustWindowRectExForDpi");
    if (!forDpi || !forDpi(&rect, style, FALSE, exStyle, dpi)) AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

}  // namespace tk
