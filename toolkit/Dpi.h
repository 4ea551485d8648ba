// Display scale. Descriptions are in 96-DPI units; the toolkit turns them
// into pixels for the DPI of the window they land in.
#pragma once

#include <windows.h>

namespace tk {

constexpr UINT kDesignDpi = 96;

// A 96-DPI figure in pixels at dpi.
inline int DpiScale(int value, UINT dpi) { return MulDiv(value, int(dpi), int(kDesignDpi)); }

// Asks the system to leave scaling to the program: per-monitor v2
// (Windows 10 1703 and later), else per-monitor v1 where the same call
// takes it, else system-wide: Windows 7, 8, 8.1 and 10 before 1703 draw it
// sharp at the main monitor's scale and stretch it on another. (8.1 and
// early 10 have per-monitor v1 through the scaling library only; left out,
// since no system here takes that way, so nothing could test it.) Call
// before any window exists.
void DeclareDpiAwareness();

// The DPI a window is shown at; the system's when hwnd is null or the
// system cannot say per window.
UINT DpiFor(HWND hwnd);

// The height of the message font the design was laid out with (Segoe UI
// 9 pt), in 96-DPI pixels.
constexpr int kDesignFontHeight = 12;

// The system message font for dpi, and the user's text size in percent of
// the design's: the larger of the font's own and the accessibility text
// size, never below 100. Where the font is smaller than that text size
// asks, it is enlarged to it.
struct MessageFont {
    LOGFONTW font{};
    int textPercent = 100;
};
MessageFont UserMessageFont(UINT dpi);

// GetSystemMetrics and AdjustWindowRectEx, for dpi.
int SystemMetricFor(int index, UINT dpi);
void AdjustWindowRectFor(RECT& rect, DWORD style, DWORD exStyle, UINT dpi);

}  // namespace tk
