#include "Sandbox.h"

#include "Files.h"
#include "Inspect.h"

namespace {

std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// One record, a key=value line each.
Call Parse(const std::string& text) {
    Call call;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        size_t eq = line.find('=');
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "acp") call.acp = unsigned(std::stoul(value));
        if (key == "cmdline") call.commandLine = value;
        if (key == "cwd") call.cwd = value;
        if (key == "parent") call.parent = DWORD(std::stoul(value));
        if (key == "qpc") call.qpc = std::stoll(value);
        if (key == "argv") call.argv.push_back(Unhex(value));
        if (key == "packed") call.packed = std::stoul(value);
        if (key == "show") call.show = std::stoi(value);
        if (key == "host") call.host = value;
        if (key == "pid") call.pid = DWORD(std::stoul(value));
        if (key == "created") call.created = std::stoull(value);
        if (key == "elf" && value != "-") call.elf = Unhex(value);
        if (key == "image" && value != "-") call.image = Unhex(value);
    }
    return call;
}

}  // namespace

Sandbox::Sandbox(const std::wstring& name, bool withStandin, const std::wstring& launcher) {
    dir_ = EnvOr(L"KORVANE_WORKDIR") + L"\\" + name;
    RemoveTree(dir_);  // a fresh folder: nothing an earlier run left may count
    MakeFolder(dir_);
    Put(launcher.empty() ? EnvOr(L"KORVANE_LAUNCHER") : launcher, L"run-korvane.exe");
    PutEmulator();
    if (withStandin) Plant(L"ps2client.exe");
}

std::string Sandbox::PutEmulator(const std::wstring& folder) const {
    std::wstring dir = folder.empty() ? dir_ : dir_ + L"\\" + folder;
    // An ELF program's first bytes, as the launcher checks them.
    std::string content = "\x7F" "ELF korvane.elf in " + Utf8(dir);
    MakeFile(dir + L"\\korvane.elf", content);
    return content;
}

void Sandbox::Plant(const std::wstring& name) const { Put(EnvOr(L"KORVANE_STANDIN"), name); }

void Sandbox::Put(const std::wstring& from, const std::wstring& name) const { CopyTo(from, dir_ + L"\\" + name); }

std::vector<Call> Sandbox::Calls(const std::wstring& folder) const {
    std::vector<Call> calls;
    const std::wstring dir = (folder.empty() ? dir_ : dir_ + L"\\" + folder) + L"\\calls\\";
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((dir + L"*.txt").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return calls;
    do {
        // A record is never empty: one that reads so was caught as it was
        // being renamed into place, and is read again.
        std::string text;
        WaitUntil([&] { return !(text = Slurp(dir + found.cFileName)).empty(); }, Paced(2000));
        calls.push_back(Parse(text));
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return calls;
}

// Only the process recorded: an id can come round again, for a Wine
// service by then, so the process holding it must have been made when the
// stand-in was.
void Sandbox::EndStandins() const {
    for (const Call& call : Calls()) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, call.pid);
        if (!process) continue;
        FILETIME created, exited, kernel, user;
        if (GetProcessTimes(process, &created, &exited, &kernel, &user) &&
            (ULARGE_INTEGER{{created.dwLowDateTime, created.dwHighDateTime}}.QuadPart == call.created))
            TerminateProcess(process, 0);
        CloseHandle(process);
    }
}

std::vector<Call> Sandbox::WaitForCalls(size_t count, DWORD timeoutMs, const std::wstring& folder) const {
    DWORD start = GetTickCount();
    std::vector<Call> calls = Calls(folder);
    while (calls.size() < count && GetTickCount() - start < timeoutMs) {
        Sleep(50);
        calls = Calls(folder);
    }
    return calls;
}
