/*
 * Reads settings from the environment and uses one of them to stretch the tests' waits.
 */
#include "Pacing.h"

#include <algorithm>
#include <cstdlib>

std::wstring EnvOr(const wchar_t* name, const std::wstring& fallback) {
    wchar_t buffer[4096];
    DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
    // An empty variable, or one too long for the buffer, also gives the fallback.
    return n && n < 4096 ? std::wstring(buffer, n) : fallback;
}

DWORD Paced(DWORD ms) {
    // Read once, at the first call; anything below 1 counts as 1.
    static const DWORD pace = DWORD(std::max(1, _wtoi(EnvOr(L"KORVANE_PACE", L"1").c_str())));
    return ms * pace;
}

void Linger(DWORD ms) { Sleep(Paced(ms)); }

double MsBetween(long long from, long long to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to - from) * 1000.0 / double(frequency.QuadPart);
}
