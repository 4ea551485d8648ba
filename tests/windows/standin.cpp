// A stand-in for ps2client.exe that records how it was started: the wide
// command line, the narrow argv the C runtime made of it, the code page,
// the current directory and the show state, in calls\<pid>-<time>.txt
// beside itself. It also reads -h's value as ps2client does, serves the
// two host: files as ps2client would and records what the console would
// get, and how many bytes execee's arguments take. Then it exits; or, with
// KORVANE_STANDIN_CONSOLE=1 in its environment, it meets the console as
// ps2client does (see Ps2clientMeetsTheConsole).
#include "Ps2clientRules.h"

#include <winsock2.h>
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace {

std::string Utf8(const wchar_t* text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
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

// What ps2client does with a host: path the console asks for: \ becomes /,
// one leading / goes, and the C runtime opens the rest from the working
// folder. The file's bytes, or nothing when it cannot be read.
bool ServeHostFile(const std::string& hostPath, std::string& content) {
    std::string path = testing_support::Ps2clientOpens(hostPath);
    if (path.empty()) path = ".";
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) content.append(chunk, n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// The console ps2client would talk to: it hands -h's value to
// gethostbyname, which takes the address by inet_addr's rules (a leading 0
// is octal, 127.1 is 127.0.0.1) and looks anything else up as a name; one
// that does not resolve crashes ps2client, recorded as "-".
std::string Host(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (strcmp(argv[i], "-h") != 0) continue;
        unsigned long address = inet_addr(argv[i + 1]);
        if (address == INADDR_NONE && strcmp(argv[i + 1], "255.255.255.255") != 0) return "-";
        in_addr a;
        a.s_addr = address;
        return inet_ntoa(a);
    }
    return "-";
}

// The console's two requests: the program execee names, then the image the
// emulator is given with -cdimage=. Each is recorded as its bytes in hex,
// or "-" when ps2client could not serve it.
std::string Serve(int argc, char** argv) {
    std::string record;
    int execee = 1;
    while (execee < argc && strcmp(argv[execee], "execee") != 0) ++execee;
    size_t packed = 0;
    for (int i = execee + 1; i < argc; ++i) packed += strlen(argv[i]) + 1;
    record += "packed=" + std::to_string(packed) + "\n";
    const char* elf = execee + 1 < argc ? argv[execee + 1] : "";
    const char* image = "";
    for (int i = execee + 2; i < argc; ++i)
        if (strncmp(argv[i], "-cdimage=", 9) == 0) image = argv[i] + 9;
    for (auto [key, arg] : {std::pair{"elf", elf}, std::pair{"image", image}}) {
        std::string content;
        bool served = strncmp(arg, "host:", 5) == 0 && ServeHostFile(arg + 5, content);
        record += std::string(key) + "=" + (served ? Hex(content) : "-") + "\n";
    }
    return record;
}

// What ps2client's threads do with a socket: read until it is closed or
// reset, then (where the real one spins) hold it forever.
DWORD WINAPI ReadUntilClosed(void* socket) {
    char buffer[1024];
    while (recv(SOCKET(reinterpret_cast<UINT_PTR>(socket)), buffer, sizeof buffer, 0) > 0) {
    }
    for (;;) Sleep(INFINITE);
}

void ReadOnAThread(SOCKET s) {
    if (HANDLE thread = CreateThread(nullptr, 0, ReadUntilClosed, reinterpret_cast<void*>(UINT_PTR(s)), 0, nullptr))
        CloseHandle(thread);
}

// ps2client's order of work, socket by socket, since the launcher's watch
// reads the system's tables and the process's threads: it binds the
// console's message port, UDP 0x4712, on every address with a thread
// waiting on it (a second copy cannot bind it and goes on without); it
// connects once to the console's TCP 0x4711 and, connected, serves the
// console on a second thread; it sends the command from a UDP socket
// toward the console, closed a moment later; and it never exits. Refused
// or unanswered, it says nothing. KORVANE_STANDIN_STALL_MS holds its
// connect that long after the bind, as a loaded PC or security software
// inspecting the new connection can.
[[noreturn]] void Ps2clientMeetsTheConsole(const std::string& host) {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET messages = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(0x4712);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(messages, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0) ReadOnAThread(messages);
    wchar_t stall[16];
    const DWORD stallLength = GetEnvironmentVariableW(L"KORVANE_STANDIN_STALL_MS", stall, 16);
    if (stallLength > 0 && stallLength < 16) Sleep(DWORD(_wtoi(stall)));

    sockaddr_in console{};
    console.sin_family = AF_INET;
    console.sin_port = htons(0x4711);
    console.sin_addr.s_addr = inet_addr(host.c_str());
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (host != "-" && connect(s, reinterpret_cast<sockaddr*>(&console), sizeof console) == 0) ReadOnAThread(s);

    console.sin_port = htons(0x4712);
    SOCKET command = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (host != "-" && connect(command, reinterpret_cast<sockaddr*>(&console), sizeof console) == 0)
        send(command, "execee", 6, 0);
    Sleep(5);
    closesocket(command);
    for (;;) Sleep(INFINITE);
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
    STARTUPINFOW startup{};
    GetStartupInfoW(&startup);
    record += "show=" + std::to_string(startup.dwFlags & STARTF_USESHOWWINDOW ? startup.wShowWindow : -1) + "\n";
    const std::string host = Host(argc, argv);
    record += "host=" + host + "\n";
    record += "pid=" + std::to_string(GetCurrentProcessId()) + "\n";
    // What tells this process from a later one given the same id.
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    record += "created=" + std::to_string(ULARGE_INTEGER{{created.dwLowDateTime, created.dwHighDateTime}}.QuadPart) + "\n";
    for (int i = 0; i < argc; ++i) record += "argv=" + Hex(argv[i]) + "\n";
    record += Serve(argc, argv);

    // Write beside, then rename: a reader never sees half a record. Process
    // ids come round again, so the start time goes into the name too, and
    // nothing is ever written over.
    std::wstring name = dir + L"\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(started.QuadPart);
    FILE* f = _wfopen((name + L".tmp").c_str(), L"wb");
    bool written = f && fwrite(record.data(), 1, record.size(), f) == record.size();
    if (f && fclose(f) != 0) written = false;
    if (!written || !MoveFileExW((name + L".tmp").c_str(), (name + L".txt").c_str(), 0)) {
        fwprintf(stderr, L"ps2client stand-in: cannot record this start in %ls\n", name.c_str());
        return 2;
    }
    wchar_t console[2];
    if (GetEnvironmentVariableW(L"KORVANE_STANDIN_CONSOLE", console, 2) == 1 && console[0] == L'1')
        Ps2clientMeetsTheConsole(host);
    return 0;
}
