#include "Watch.h"

#include "SystemLibraries.h"

#include <winsock2.h>
#include <iphlpapi.h>

#include <algorithm>
#include <cstring>

namespace watch {

namespace {

// The IP helper loads at the first Run, from the system folder: start-up
// does without it.
template <class F>
F* IpHelper(const char* name) {
    return sys::SystemFunction<F>(L"iphlpapi.dll", name);
}

// A table the system fills, asked again while it grows; empty where it
// cannot be read.
std::vector<char> Table(DWORD (*fill)(void* buffer, ULONG* size)) {
    std::vector<char> buffer(16 * 1024);
    for (int tries = 0; tries < 8; ++tries) {
        ULONG size = ULONG(buffer.size());
        const DWORD result = fill(buffer.data(), &size);
        if (result == NO_ERROR) return buffer;
        if (result != ERROR_INSUFFICIENT_BUFFER) break;
        buffer.resize(size + 4096);
    }
    return {};
}

net::Ipv4 Octets(DWORD networkOrder) {
    net::Ipv4 octets;
    std::memcpy(octets.data(), &networkOrder, 4);
    return octets;
}

std::uint16_t Port(DWORD networkOrder) {
    return std::uint16_t(((networkOrder & 0xFF) << 8) | ((networkOrder >> 8) & 0xFF));
}

// Every IPv4 TCP connection with its owner; false where the table cannot
// be read.
bool ReadTcpTable(std::vector<TcpRow>& rows) {
    using Get = DWORD WINAPI(void*, DWORD*, BOOL, ULONG, TCP_TABLE_CLASS, ULONG);
    static auto* get = IpHelper<Get>("GetExtendedTcpTable");
    rows.clear();
    if (!get) return false;
    const std::vector<char> raw =
        Table([](void* b, ULONG* n) { return get(b, n, FALSE, AF_INET, TCP_TABLE_OWNER_PID_ALL, 0); });
    if (raw.empty()) return false;
    const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(raw.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID& r = table->table[i];
        rows.push_back({TcpState(r.dwState), Octets(r.dwRemoteAddr), Port(r.dwRemotePort), Port(r.dwLocalPort),
                        r.dwOwningPid});
    }
    return true;
}

// Ends a ps2client that can serve no more.
void End(void* process) {
    TerminateProcess(process, 1);
    CloseHandle(process);
}

bool Running(void* process) { return WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

}  // namespace

std::vector<Network> PcNetworks() {
    using Get = DWORD WINAPI(MIB_IPADDRTABLE*, ULONG*, BOOL);
    static auto* get = IpHelper<Get>("GetIpAddrTable");
    std::vector<Network> networks;
    if (!get) return networks;
    const std::vector<char> raw =
        Table([](void* b, ULONG* n) { return get(static_cast<MIB_IPADDRTABLE*>(b), n, FALSE); });
    if (raw.empty()) return networks;
    const auto* table = reinterpret_cast<const MIB_IPADDRTABLE*>(raw.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i)
        networks.push_back({Octets(table->table[i].dwAddr), Octets(table->table[i].dwMask)});
    return networks;
}

Children::~Children() {
    for (void* process : list_.Processes()) CloseHandle(process);
}

std::vector<TcpRow> Children::Before() {
    std::vector<TcpRow> table;
    ReadTcpTable(table);
    return table;
}

void Children::Adopt(HANDLE process, DWORD id, const net::Ipv4& console, std::span<const TcpRow> before) {
    list_.Add(process, id, console, GetTickCount64(), before);
}

void Children::EndFor(const net::Ipv4& console) {
    for (void* process : list_.TakeFor(console)) End(process);
}

std::optional<NotReached> Children::Look(bool canTell) {
    std::vector<TcpRow> rows;
    const bool readable = ReadTcpTable(rows);
    const Sight sight{readable ? std::optional<std::span<const TcpRow>>(rows) : std::nullopt, GetTickCount64(),
                      canTell};
    std::optional<NotReached> told;
    for (const Outcome& outcome : list_.Look(sight, Running)) {
        switch (outcome.step) {
        case Step::Watch:
            break;
        case Step::End:
        case Step::EndAndHold:
            End(outcome.process);
            break;
        case Step::EndAndTell:
            End(outcome.process);
            told = outcome.word;
            break;
        case Step::Tell:
            told = outcome.word;
            break;
        case Step::LetGo:
            CloseHandle(outcome.process);
            break;
        }
    }
    return told;
}

}  // namespace watch
