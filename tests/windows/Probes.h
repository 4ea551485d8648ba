// What a process holds, for the leak checks and the benchmark. Wine answers
// only some of the usual calls for other processes: handles come from the
// system's handle list, and memory, where the counters are empty, from the
// Unix process behind it. Where that process is the emulator, its memory is
// mostly the emulator's own: then privateBytes is the memory the program
// has committed for itself, and workingSet is 0.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class Launcher;

DWORD HandleCount(DWORD pid);

// The /proc folders (as Z:\proc\PID) of the Unix processes behind exe under
// Wine, which names them by the Windows path they were started by.
std::vector<std::wstring> UnixProcesses(const std::wstring& exe);

struct Memory {
    SIZE_T workingSet = 0, privateBytes = 0;
};
Memory MemoryOf(const Launcher& app);
