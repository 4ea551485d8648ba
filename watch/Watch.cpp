#include "Watch.h"

#include "SystemLibraries.h"

#include <winsock2.h>
#include <ws2ipdef.h>  // before iphlpapi.h: the neighbour table comes with it
#include <iphlpapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstring>

namespace watch {

namespace {

// The IP helper loads at the first press of Run, from the system folder:
// start-up does without it.
template <class F>
F* IpHelper(const char* name) {
    return sys::SystemFunction<F>(L"iphlpapi.dll", name);
}

// A table the system fills, into a buffer kept from the last read, grown
// while the table grows; false where it cannot be read.
template <class Fill>
bool Table(std::vector<char>& buffer, Fill fill) {
    if (buffer.empty()) buffer.resize(16 * 1024);
    for (int tries = 0; tries < 8; ++tries) {
        ULONG size = ULONG(buffer.size());
        const DWORD result = fill(buffer.data(), &size);
        if (result == NO_ERROR) return true;
        if (result != ERROR_INSUFFICIENT_BUFFER) return false;
        buffer.resize(size + 4096);
    }
    return false;
}

net::Ipv4 Octets(DWORD networkOrder) {
    net::Ipv4 octets;
    std::memcpy(octets.data(), &networkOrder, 4);
    return octets;
}

std::uint16_t Port(DWORD networkOrder) {
    return std::uint16_t(((networkOrder & 0xFF) << 8) | ((networkOrder >> 8) & 0xFF));
}

// Kept between reads: a look while a game runs allocates nothing.
std::vector<char> tcpBuffer, udpBuffer;

// Every IPv4 TCP connection with its owner; false where the table cannot
// be read.
bool ReadTcpTable(std::vector<TcpRow>& rows) {
    using Get = DWORD WINAPI(void*, DWORD*, BOOL, ULONG, TCP_TABLE_CLASS, ULONG);
    static auto* get = IpHelper<Get>("GetExtendedTcpTable");
    rows.clear();
    if (!get || !Table(tcpBuffer, [](void* b, ULONG* n) {
            return get(b, n, FALSE, AF_INET, TCP_TABLE_OWNER_PID_ALL, 0);
        }))
        return false;
    const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(tcpBuffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID& r = table->table[i];
        rows.push_back({TcpState(r.dwState), Octets(r.dwRemoteAddr), Port(r.dwRemotePort), Port(r.dwLocalPort),
                        r.dwOwningPid});
    }
    return true;
}

bool ReadUdpTable(std::vector<UdpRow>& rows) {
    using Get = DWORD WINAPI(void*, DWORD*, BOOL, ULONG, UDP_TABLE_CLASS, ULONG);
    static auto* get = IpHelper<Get>("GetExtendedUdpTable");
    rows.clear();
    if (!get ||
        !Table(udpBuffer, [](void* b, ULONG* n) { return get(b, n, FALSE, AF_INET, UDP_TABLE_OWNER_PID, 0); }))
        return false;
    const auto* table = reinterpret_cast<const MIB_UDPTABLE_OWNER_PID*>(udpBuffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i)
        rows.push_back({Port(table->table[i].dwLocalPort), table->table[i].dwOwningPid});
    return true;
}

// The IPv4 neighbours, as the system's address resolution left them.
bool ReadNeighbours(std::vector<Neighbour>& rows) {
    using Get = DWORD WINAPI(ADDRESS_FAMILY, MIB_IPNET_TABLE2**);
    using Free = void WINAPI(void*);
    static auto* get = IpHelper<Get>("GetIpNetTable2");
    static auto* release = IpHelper<Free>("FreeMibTable");
    rows.clear();
    MIB_IPNET_TABLE2* table = nullptr;
    if (!get || !release || get(AF_INET, &table) != NO_ERROR) return false;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IPNET_ROW2& r = table->Table[i];
        const bool unresolved = r.IsUnreachable || r.State == NlnsUnreachable || r.State == NlnsIncomplete;
        rows.push_back({Octets(r.Address.Ipv4.sin_addr.s_addr), unresolved});
    }
    release(table);
    return true;
}

// Every process's thread count, by its id.
struct ProcessThreads {
    std::uint32_t pid, threads;
};

bool ReadThreads(std::vector<ProcessThreads>& rows) {
    rows.clear();
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL ok = Process32FirstW(snapshot, &entry); ok; ok = Process32NextW(snapshot, &entry))
        rows.push_back({entry.th32ProcessID, entry.cntThreads});
    CloseHandle(snapshot);
    return true;
}

// One look at the system: each part read when first asked for, once.
class SystemSight final : public Sight {
public:
    std::optional<std::span<const TcpRow>> Tcp() override { return Once(tcp_, ReadTcpTable); }
    std::optional<std::span<const UdpRow>> Udp() override { return Once(udp_, ReadUdpTable); }
    std::optional<std::span<const Neighbour>> Neighbours() override { return Once(neighbours_, ReadNeighbours); }
    // One snapshot a look, whichever ps2clients ask.
    std::optional<std::uint32_t> Threads(std::uint32_t pid) override {
        const auto rows = Once(threads_, ReadThreads);
        if (!rows) return std::nullopt;
        for (const ProcessThreads& row : *rows)
            if (row.pid == pid) return row.threads;
        return std::nullopt;
    }

private:
    template <class Row>
    struct Part {
        bool read = false, readable = false;
        std::vector<Row> rows;
    };
    template <class Row>
    static std::optional<std::span<const Row>> Once(Part<Row>& part, bool (*read)(std::vector<Row>&)) {
        if (!part.read) {
            part.read = true;
            part.readable = read(part.rows);
        }
        if (!part.readable) return std::nullopt;
        return std::span<const Row>(part.rows);
    }

    Part<TcpRow> tcp_;
    Part<UdpRow> udp_;
    Part<Neighbour> neighbours_;
    Part<ProcessThreads> threads_;
};

}  // namespace

std::optional<std::vector<Network>> PcNetworks() {
    using Get = DWORD WINAPI(MIB_IPADDRTABLE*, ULONG*, BOOL);
    static auto* get = IpHelper<Get>("GetIpAddrTable");
    std::vector<char> raw;
    if (!get || !Table(raw, [](void* b, ULONG* n) { return get(static_cast<MIB_IPADDRTABLE*>(b), n, FALSE); }))
        return std::nullopt;
    std::vector<Network> networks;
    const auto* table = reinterpret_cast<const MIB_IPADDRTABLE*>(raw.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i)
        networks.push_back({Octets(table->table[i].dwAddr), Octets(table->table[i].dwMask)});
    return networks;
}

Ps2clients::~Ps2clients() {
    for (void* process : list_.Processes()) CloseHandle(process);
}

std::uint64_t Ps2clients::NowMs() { return GetTickCount64(); }

std::optional<std::vector<TcpRow>> Ps2clients::NoteTable() {
    std::vector<TcpRow> table;
    if (!ReadTcpTable(table)) return std::nullopt;
    return table;
}

// Ended is not yet gone: the system frees a process's ports only once it
// is, and the newer ps2client must bind the console's message port.
void EndAndWait(std::span<void* const> processes) {
    for (void* process : processes) TerminateProcess(process, 1);
    const DWORD count = DWORD(std::min<size_t>(processes.size(), MAXIMUM_WAIT_OBJECTS));
    WaitForMultipleObjects(count, processes.data(), TRUE, 2000);
    for (void* process : processes) CloseHandle(process);
}

bool Ps2clients::Running(void* process) { return WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

std::optional<NotReached> Ps2clients::Look(bool canTell) {
    SystemSight sight;
    std::optional<NotReached> told;
    for (const Outcome& outcome : list_.Look(sight, *this, canTell)) {
        if (outcome.fate == Fate::End) TerminateProcess(outcome.process, 1);
        if (outcome.fate != Fate::Keep) CloseHandle(outcome.process);
        if (outcome.word == Word::Tell) told = outcome.said;
    }
    return told;
}

}  // namespace watch
