// Starting another program, and what its narrow command line can carry.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tk {

// True when text reaches a program that reads the ANSI code page unchanged
// (no character replaced, no best-fit look-alike).
bool FitsAnsiCodePage(std::wstring_view text);

// The short 8.3 form of an existing path; empty when the system has none.
std::wstring ShortPathOf(const std::wstring& path);

// Starts the command line as a process of its own, its window shown
// normally, and lets it go. Returns 0 or the system's error code.
DWORD StartProcess(std::wstring commandLine);

// The system's own words for an error code.
std::string SystemErrorText(DWORD error);

}  // namespace tk
