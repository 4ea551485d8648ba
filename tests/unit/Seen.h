// One look at the system, as a test scripts it: each part given or
// unreadable, and how often the watch asked for it.
#pragma once

#include "Judge.h"

#include <map>
#include <optional>
#include <vector>

namespace testing_support {

struct Seen final : watch::Sight {
    std::optional<std::vector<watch::TcpRow>> tcp = std::vector<watch::TcpRow>{};
    std::optional<std::vector<watch::UdpRow>> udp = std::vector<watch::UdpRow>{};
    std::optional<std::vector<watch::Neighbour>> neighbours = std::vector<watch::Neighbour>{};
    std::map<std::uint32_t, std::uint32_t> threads;  // by pid; a pid not listed is unreadable
    int tcpReads = 0, udpReads = 0, neighbourReads = 0;

    std::optional<std::span<const watch::TcpRow>> Tcp() override {
        ++tcpReads;
        return tcp ? std::optional<std::span<const watch::TcpRow>>(*tcp) : std::nullopt;
    }
    std::optional<std::span<const watch::UdpRow>> Udp() override {
        ++udpReads;
        return udp ? std::optional<std::span<const watch::UdpRow>>(*udp) : std::nullopt;
    }
    std::optional<std::span<const watch::Neighbour>> Neighbours() override {
        ++neighbourReads;
        return neighbours ? std::optional<std::span<const watch::Neighbour>>(*neighbours) : std::nullopt;
    }
    std::optional<std::uint32_t> Threads(std::uint32_t pid) override {
        const auto found = threads.find(pid);
        return found == threads.end() ? std::nullopt : std::optional<std::uint32_t>(found->second);
    }
};

}  // namespace testing_support
