// An executable's headers, read from the file.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

struct PeFile {
    WORD machine = 0, subsystem = 0;
    std::vector<std::pair<std::string, DWORD>> sections;  // name, size in memory
    std::vector<std::string> imports;                     // DLL names, lower case
    std::vector<std::pair<std::string, std::string>> functions;  // DLL, function imported by name
};
PeFile ReadPe(const std::wstring& path);
