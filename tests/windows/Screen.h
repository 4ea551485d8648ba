// What the user sees: pixels of a window, and saving them as PNG.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct Pixels {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;  // top-down rows
    uint32_t At(int x, int y) const { return argb[size_t(y) * width + x]; }
};

// The screen area of the window (frame included), as it is shown once
// everything pending is painted.
Pixels Capture(HWND window);
bool SavePng(const Pixels& pixels, const std::wstring& path);
