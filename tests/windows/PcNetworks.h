// This PC's IPv4 networks as the system lists them, for the tests that ask
// which network they run in.
#pragma once

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <utility>
#include <vector>

// Address and mask of each, in network order; none where the table cannot
// be read.
inline std::vector<std::pair<DWORD, DWORD>> PcNetworks() {
    std::vector<std::pair<DWORD, DWORD>> networks;
    ULONG size = 0;
    GetIpAddrTable(nullptr, &size, FALSE);
    std::vector<char> buffer(size + 1024);
    size = ULONG(buffer.size());
    if (GetIpAddrTable(reinterpret_cast<MIB_IPADDRTABLE*>(buffer.data()), &size, FALSE) != NO_ERROR) return networks;
    const auto* table = reinterpret_cast<const MIB_IPADDRTABLE*>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) networks.emplace_back(table->table[i].dwAddr, table->table[i].dwMask);
    return networks;
}
