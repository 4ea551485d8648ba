#include "Judge.h"

#include <algorithm>

namespace watch {

using net::Ipv4;

Judge::Judge(Ipv4 console, std::uint32_t pid, std::optional<std::span<const TcpRow>> before)
    : console_(console), pid_(pid), beforeKnown_(before.has_value()) {
    if (!before) return;
    for (const TcpRow& row : *before)
        if (TowardConsole(row) && olderCount_ < older_.size()) older_[olderCount_++] = row.localPort;
}

bool Judge::TowardConsole(const TcpRow& row) const {
    return row.remote == console_ && row.remotePort == kConsolePort;
}

// In the table noted before the start: another's, whatever its owner reads.
bool Judge::Older(const TcpRow& row) const {
    return std::find(older_.begin(), older_.begin() + olderCount_, row.localPort) != older_.begin() + olderCount_;
}

bool Judge::MaybeOurs(const TcpRow& row) const {
    if (row.pid == pid_) return true;
    return row.pid == 0 && beforeKnown_ && !Older(row);
}

Verdict Judge::See(std::span<const TcpRow> table, Sight& more, std::uint32_t msSinceStart) {
    if (unreached_ != Verdict::Waiting) return unreached_;
    if (connection_ && confirmed_) {
        // Its owner's row where the port is listed more than once.
        auto row = table.end();
        for (auto r = table.begin(); r != table.end(); ++r)
            if (TowardConsole(*r) && r->localPort == *connection_ && (row == table.end() || r->pid == pid_)) row = r;
        // Still established, its own or listed with owner 0 only; else gone,
        // closed, or another process's now: its session is over.
        const bool still = row != table.end() && row->state == TcpState::Established &&
                           (row->pid == pid_ || row->pid == 0);
        return still ? Verdict::Reached : Verdict::SessionOver;
    }
    // One not yet known to be its own is looked for afresh at each look,
    // its owner's rows first: gone before its owner showed, it is not known
    // to have been ours, so ours is judged on by its own rows.
    connection_.reset();

    // anyRow: a row toward the console that could be its own: no quiet
    // sign while one is listed. With no note, any of owner 0 could be.
    bool underWay = false, ended = false, anyRow = false;
    for (const TcpRow& row : table) {
        if (!TowardConsole(row)) continue;
        if (row.pid == pid_ || (row.pid == 0 && !(beforeKnown_ && Older(row)))) anyRow = true;
        if (!MaybeOurs(row)) continue;
        switch (row.state) {
        case TcpState::Established:
            // Its owner's is the better evidence where both are listed.
            if (!connection_ || row.pid == pid_) {
                connection_ = row.localPort;
                confirmed_ = row.pid == pid_;
            }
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
    if (anyRow) quietSince_.reset();
    if (underWay) {
        attempted_ = true;
        if (msSinceStart >= kDeadlineMs) unreached_ = Verdict::NobodyAnswered;
    } else if (ended || attempted_ || (!anyRow && FailedQuietly(more, msSinceStart))) {
        unreached_ = Over(more, msSinceStart);
    } else if (msSinceStart >= kDeadlineMs) {
        // No sign at all: not answered, and why is not known.
        unreached_ = Verdict::NobodyAnswered;
    }
    return unreached_;
}

bool Judge::FailedQuietly(Sight& more, std::uint32_t ms) {
    bool bound = false;
    if (const auto udp = more.Udp()) {
        for (const UdpRow& row : *udp) {
            if (row.localPort != kMessagePort) continue;
            // An owner not yet known: its waiting thread beside the first
            // says the port is its own (a second copy cannot bind it, and
            // goes on without that thread).
            if (row.pid == pid_ || (row.pid == 0 && more.Threads(pid_).value_or(0) >= 2)) bound = true;
        }
    }
    if (!bound) {
        quietSince_.reset();
        return false;
    }
    if (!quietSince_) quietSince_ = ms;
    return ms - *quietSince_ >= kSettledMs;
}

Verdict Judge::Over(Sight& more, std::uint32_t ms) const {
    // Which failure it was, from whether the address was resolved: unknown,
    // the deadline tells, naming no cause, as with no sign at all.
    const auto neighbours = more.Neighbours();
    if (!neighbours) return ms >= kDeadlineMs ? Verdict::NobodyAnswered : Verdict::Waiting;
    for (const Neighbour& n : *neighbours)
        if (n.address == console_ && n.unresolved) return Verdict::NobodyThere;
    return Verdict::Refused;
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

}  // namespace watch
