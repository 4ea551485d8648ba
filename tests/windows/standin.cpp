// A stand-in for ps2client.exe that records how it was started: the wide
// command line, the narrow argv the C runtime made of it, the code page and
// the current directory, in calls\<pid>.txt beside itself.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

std::string Hex(const char* bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes); *p; ++p) {
        out += digits[*p >> 4];
        out += digits[*p & 15];
    }
    return out;
}

DWORD ParentId() {
    DWORD self = GetCurrentProcessId(), parent = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL ok = Process32FirstW(snapshot, &entry); ok; ok = Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
    CloseHandle(snapshot);
    return parent;
}

}  // namespace

int main(int argc, char** argv) {
    LARGE_INTEGER started;  // for launch latency: the clock is the same in every process
    QueryPerformanceCounter(&started);
    wchar_t self[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring dir(self, n);
    dir.resize(dir.find_last_of(L'\\'));
    dir += L"\\calls";
    CreateDirectoryW(dir.c_str(), nullptr);

    wchar_t cwd[MAX_PATH * 4];
    GetCurrentDirectoryW(MAX_PATH * 4, cwd);
    std::string record = "acp=" + std::to_string(GetACP()) + "\n";
    record += "qpc=" + std::to_string(started.QuadPart) + "\n";
    record += "cmdline=" + Utf8(GetCommandLineW()) + "\n";
    record += "cwd=" + Utf8(cwd) + "\n";
    record += "parent=" + std::to_string(ParentId()) + "\n";
    for (int i = 0; i < argc; ++i) record += "argv=" + Hex(argv[i]) + "\n";

    // Write beside, then rename: a reader never sees half a record.
    std::wstring name = dir + L"\\" + std::to_wstring(GetCurrentProcessId());
    FILE* f = _wfopen((name + L".tmp").c_str(), L"wb");
    if (!f) return 1;
    fwrite(record.data(), 1, record.size(), f);
    fclose(f);
    return MoveFileW((name + L".tmp").c_str(), (name + L".txt").c_str()) ? 0 : 1;
}
