#include "Judge.h"

#include "Text.h"

#include <algorithm>
#include <bit>

namespace watch {

using net::Ipv4;

Judge::Judge(Ipv4 console, std::uint32_t pid, std::span<const TcpRow> before) : console_(console), pid_(pid) {
    for (const TcpRow& row : before)
        if (TowardConsole(row) && olderCount_ < older_.size()) older_[olderCount_++] = row.localPort;
}

bool Judge::TowardConsole(const TcpRow& row) const {
    return row.remote == console_ && row.remotePort == kConsolePort;
}

bool Judge::MaybeOurs(const TcpRow& row) const {
    if (row.pid == pid_) return true;
    return row.pid == 0 &&
           std::find(older_.begin(), older_.begin() + olderCount_, row.localPort) == older_.begin() + olderCount_;
}

Verdict Judge::See(std::span<const TcpRow> table, std::uint32_t msSinceStart) {
    if (unreached_ != Verdict::Waiting) return unreached_;
    if (connection_) {
        const auto row = std::find_if(table.begin(), table.end(), [&](const TcpRow& r) {
            return TowardConsole(r) && r.localPort == *connection_;
        });
        // Another process's after all: it was not ours that connected.
        if (row != table.end() && !MaybeOurs(*row)) {
            connection_.reset();
        } else {
            if (row != table.end() && row->state == TcpState::Established) return Verdict::Reached;
            return Verdict::SessionOver;
        }
    }

    bool underWay = false, ended = false;
    for (const TcpRow& row : table) {
        if (!TowardConsole(row) || !MaybeOurs(row)) continue;
        switch (row.state) {
        case TcpState::Established:
            // Its owner's is the better evidence where both are listed.
            if (!connection_ || row.pid == pid_) connection_ = row.localPort;
            break;
        case TcpState::SynSent:
            underWay = true;
            break;
        case TcpState::Closed:
            ended = true;
            break;
        default:
            break;
        }
    }
    if (connection_) return Verdict::Reached;
    if (underWay) {
        attempted_ = true;
        if (msSinceStart >= kDeadlineMs) unreached_ = Verdict::NobodyAnswered;
    } else if (ended || attempted_ || msSinceStart >= kDeadlineMs) {
        // An attempt that is over without connecting was refused; with none
        // seen at all (a refusal can leave no row), the deadline tells.
        unreached_ = Verdict::Refused;
    }
    return unreached_;
}

bool Holds(const Network& network, const Ipv4& address) {
    for (size_t i = 0; i < 4; ++i)
        if ((network.address[i] & network.mask[i]) != (address[i] & network.mask[i])) return false;
    return true;
}

bool NotHeldBy(std::span<const Network> networks, const Ipv4& address, std::vector<Network>& named) {
    named.clear();
    for (const Network& network : networks) {
        if (network.mask == Ipv4{}) continue;  // an adapter without an address holds nothing
        if (Holds(network, address)) return false;
        if (network.address[0] != 127) named.push_back(network);
    }
    return true;
}

std::string Describe(const Network& network) {
    Ipv4 first;
    int bits = 0;
    for (size_t i = 0; i < 4; ++i) {
        first[i] = network.address[i] & network.mask[i];
        bits += std::popcount(network.mask[i]);
    }
    std::string text = net::Dotted(first) + '/';
    text::AppendDecimal(text, unsigned(bits));
    return text;
}

}  // namespace watch
