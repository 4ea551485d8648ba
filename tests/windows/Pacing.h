// Time in the tests: waits scaled to the build under test, and measuring.
#pragma once

#include <windows.h>

#include <string>

std::wstring EnvOr(const wchar_t* name, const std::wstring& fallback = L"");

// How many times slower than native the build under test runs (KORVANE_PACE:
// 1 natively, more under emulation). Limits on waits, and pauses that give
// a wrong outcome the chance to show up, are scaled by it.
DWORD Paced(DWORD ms);

// Polls until condition() holds or timeoutMs passes; whether it held.
template <class Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs = Paced(5000)) {
    for (DWORD start = GetTickCount();; Sleep(20)) {
        if (condition()) return true;
        if (GetTickCount() - start >= timeoutMs) return condition();
    }
}

// A pause long enough for what should not happen to show up if it did.
void Linger(DWORD ms);

double MsBetween(long long from, long long to);  // performance counter ticks
