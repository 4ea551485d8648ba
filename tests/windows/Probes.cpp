/*
 * Measures another process from outside: open handles, resident memory and private memory. Handles
 * are counted in the system-wide list. Memory goes through up to three sources, each tried when
 * the one before gives too little: the process counters, the /proc status of the matching Unix
 * process, then a walk of the committed regions.
 */
#include "Probes.h"

#include "Files.h"
#include "Inspect.h"
#include "Launcher.h"

#include <psapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <vector>

DWORD HandleCount(DWORD pid) {
    struct Entry {
        ULONG pid;
        UCHAR type, flags;
        USHORT handle;
        PVOID object;
        ACCESS_MASK access;
    };
    using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    auto query = reinterpret_cast<Query>(GetProcAddress(GetModuleHandleW(L"ntdll"), "NtQuerySystemInformation"));
    std::vector<char> buffer(1 << 20);
    ULONG needed = 0;
    while (query(16 /* SystemHandleInformation */, buffer.data(), ULONG(buffer.size()), &needed) ==
           LONG(0xC0000004) /* STATUS_INFO_LENGTH_MISMATCH */)
        buffer.resize(buffer.size() * 2);
    ULONG count = *reinterpret_cast<ULONG*>(buffer.data());
    // The entries start at pointer alignment after the 4-byte count: at offset 8 in a 64-bit
    // build, 4 in a 32-bit one.
    auto* entries = reinterpret_cast<Entry*>(buffer.data() + sizeof(void*));
    return DWORD(std::count_if(entries, entries + count, [&](const Entry& e) { return e.pid == pid; }));
}

std::vector<std::wstring> UnixProcesses(const std::wstring& exe) {
    std::vector<std::wstring> dirs;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(L"Z:\\proc\\*", &found);
    if (h == INVALID_HANDLE_VALUE) return dirs;
    do {
        // Process folders are named by number; this skips entries such as self and sys.
        if (!iswdigit(found.cFileName[0])) continue;
        std::wstring dir = std::wstring(L"Z:\\proc\\") + found.cFileName;
        // A prefix match, since cmdline holds the arguments after the program's path.
        if (Slurp(dir + L"\\cmdline").rfind(Utf8(exe), 0) == 0) dirs.push_back(dir);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return dirs;
}

namespace {

// Resident and anonymous memory of the Unix process running exe, under Wine.
Memory UnixMemory(const std::wstring& exe) {
    Memory m;
    for (const std::wstring& dir : UnixProcesses(exe)) {
        std::string status = Slurp(dir + L"\\status");
        auto field = [&](const char* name) {
            size_t at = status.find(name);
            // The status file counts in kB: "VmRSS: 1234 kB" gives 1234 * 1024 = 1263616 bytes. A
            // missing field gives 0.
            return at == std::string::npos ? 0 : SIZE_T(strtoull(status.c_str() + at + strlen(name), nullptr, 10)) * 1024;
        };
        m.workingSet = field("VmRSS:");
        m.privateBytes = field("RssAnon:");
        // The first process with resident memory wins; one without is overwritten by the next.
        if (m.workingSet) break;
    }
    return m;
}

// The private memory a process has committed, region by region.
SIZE_T CommittedPrivate(HANDLE process) {
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION region;
    for (const char* at = nullptr; VirtualQueryEx(process, at, &region, sizeof region) == sizeof region;) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        // An end address that wrapped round would start the walk again from the bottom, for ever.
        if (next <= at) break;
        at = next;
    }
    return total;
}

}  // namespace

Memory MemoryOf(const Launcher& app) {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(app.Process(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    // Both counters must be filled in; a zero in either sends the whole reading to /proc.
    if (counters.PrivateUsage && counters.WorkingSetSize) return {counters.WorkingSetSize, counters.PrivateUsage};
    Memory m = UnixMemory(app.Exe());
    if (!m.privateBytes) m.privateBytes = CommittedPrivate(app.Process());  // emulated: no Unix process of its own
    return m;
}
