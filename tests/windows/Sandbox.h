// A folder of its own for each test, and what the ps2client stand-in
// recorded there.
#pragma once

#include "Pacing.h"

#include <optional>
#include <string>
#include <vector>

// What one start of the stand-in recorded.
struct Call {
    unsigned acp = 0;
    std::string commandLine;  // UTF-8
    std::string cwd;          // UTF-8
    DWORD parent = 0;         // the process that started it
    long long qpc = 0;        // the performance counter when it started
    std::vector<std::string> argv;  // the C runtime's narrow argv, raw bytes
    // What the console would get for host:/korvane.elf and for the image,
    // served as ps2client serves them; empty when they could not be read.
    std::optional<std::string> elf, image;
    size_t packed = 0;  // bytes of execee's arguments in ps2client's packet
    int show = -1;      // the show state it was started with, -1 for none
    std::string host;   // the console's address as ps2client reads -h, "-" if it would crash
    DWORD pid = 0;
    unsigned long long created = 0;  // its process's creation time, as the system keeps it
};

// A folder of its own for one test, holding a copy of the launcher (the
// build under test, KORVANE_LAUNCHER, unless another is named), a
// korvane.elf and, unless told otherwise, the stand-in ps2client.exe.
class Sandbox {
public:
    explicit Sandbox(const std::wstring& name, bool withStandin = true, const std::wstring& launcher = L"");
    const std::wstring& Dir() const { return dir_; }
    std::wstring Launcher() const { return dir_ + L"\\run-korvane.exe"; }
    // What the stand-ins in the sandbox (or in a folder below it) recorded.
    std::vector<Call> Calls(const std::wstring& folder = L"") const;
    // Puts a korvane.elf into a folder below the sandbox (or into the
    // sandbox): an ELF file whose content names that folder; returns the
    // content.
    std::string PutEmulator(const std::wstring& folder = L"") const;
    // Puts the stand-in at name (a path below the sandbox) as well.
    void Plant(const std::wstring& name) const;
    // Copies a file into the sandbox as name.
    void Put(const std::wstring& from, const std::wstring& name) const;
    // Ends every stand-in recorded here that still runs: one meeting a
    // console never exits.
    void EndStandins() const;
    // Waits until at least count calls are recorded (or times out).
    std::vector<Call> WaitForCalls(size_t count, DWORD timeoutMs = Paced(15000), const std::wstring& folder = L"") const;

private:
    std::wstring dir_;
};
