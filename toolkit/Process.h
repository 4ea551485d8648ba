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

// Where a program named without a folder is taken from: this program's own
// folder, then the system folders, then the absolute folders on PATH; never
// the current directory, which the open dialog moves to wherever images lie.
// Empty when there is no such program.
std::wstring FindProgram(const std::wstring& fileName);

// Starts program with the command line as a process of its own, its window
// shown normally, and lets it go. Returns 0 or the system's error code.
DWORD StartProcess(const std::wstring& program, std::wstring commandLine);

// The system's own words for an error code.
std::string SystemErrorText(DWORD error);

}  // namespace tk
