// What became of a started ps2client, judged from what the system reports
// over time: its TCP table first, and where that alone cannot tell, its
// UDP table, the process's threads and its neighbour table. Portable: no
// platform header, so it is unit-tested natively.
#pragma once

#include "Ipv4.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace watch {

// ps2client binds the console's message port (UDP 0x4712) and starts a
// thread that waits on it, then connects once to the console's TCP
// 0x4711, and never gives up: refused or unanswered, it waits forever,
// saying nothing; once the console closes or resets the connection, it
// spins forever.
constexpr std::uint16_t kConsolePort = 0x4711;
constexpr std::uint16_t kMessagePort = 0x4712;

// A console on the network answers in well under a second; a slow PC's
// virus scan can hold a new program's start for seconds.
constexpr std::uint32_t kDeadlineMs = 15000;

// An attempt that fails at once leaves no row at any look, and neither does
// a connect a loaded PC holds back after the bind (security software
// inspecting it): bound and without a row for this long, it is over. A
// connect held up to a second is never taken for a refusal; one refused is
// told well within two seconds of the start.
constexpr std::uint32_t kSettledMs = 1200;

// The table's states, numbered as the system numbers them.
enum class TcpState : std::uint8_t {
    Closed = 1, Listen, SynSent, SynReceived, Established,
    FinWait1, FinWait2, CloseWait, Closing, LastAck, TimeWait, DeleteTcb,
};

struct TcpRow {
    TcpState state;
    net::Ipv4 remote;
    std::uint16_t remotePort, localPort;
    std::uint32_t pid;  // 0 where the system does not know it yet
};

struct UdpRow {
    std::uint16_t localPort;
    std::uint32_t pid;  // 0 where the system does not know it yet
};

// An address in the system's neighbour table; unresolved: nobody answered
// the system's address resolution for it.
struct Neighbour {
    net::Ipv4 address;
    bool unresolved;
};

// What the system reports at one look, each part read when it is first
// asked for; nullopt where it cannot be read.
class Sight {
public:
    virtual std::optional<std::span<const TcpRow>> Tcp() = 0;
    virtual std::optional<std::span<const UdpRow>> Udp() = 0;
    virtual std::optional<std::span<const Neighbour>> Neighbours() = 0;
    virtual std::optional<std::uint32_t> Threads(std::uint32_t pid) = 0;

protected:
    ~Sight() = default;
};

enum class Verdict {
    Waiting,         // no answer yet, and still time
    Reached,         // connected: the console is serving the game
    NobodyAnswered,  // still unanswered at the deadline, or why not unknown by then
    Refused,         // the attempt ended without connecting, the address resolved
    NobodyThere,     // the attempt ended: nobody holds the address on the PC's own network
    SessionOver,     // the console closed or reset the connection
};

// Follows one started ps2client. Its rows are those toward the console's
// 0x4711 owned by it, or by nobody yet known (a new socket's owner can
// read 0 until it is first read from) and missing from the table the judge
// was given at first; its connection, once made, is told apart from
// others by its local port, and is its own once its owner reads as it. A
// closed row counts as gone. Plain data: it is copied freely.
class Judge {
public:
    // before: the table as noted before ps2client started; nullopt where
    // it could not be read, and then only rows of its own count.
    Judge(net::Ipv4 console, std::uint32_t pid, std::optional<std::span<const TcpRow>> before);
    // The TCP table as it is now, the rest of the look where the table
    // alone cannot tell, and the time since ps2client's start.
    Verdict See(std::span<const TcpRow> table, Sight& more, std::uint32_t msSinceStart);
    const net::Ipv4& Console() const { return console_; }

private:
    bool TowardConsole(const TcpRow& row) const;
    bool Older(const TcpRow& row) const;
    bool MaybeOurs(const TcpRow& row) const;
    // Bound to the message port and no row of its own at this look, for
    // kSettledMs: its attempt failed at once.
    bool FailedQuietly(Sight& more, std::uint32_t ms);
    // An attempt over without connecting: why, where the look can tell.
    Verdict Over(Sight& more, std::uint32_t ms) const;

    net::Ipv4 console_;
    std::uint32_t pid_;
    bool beforeKnown_;
    // Local ports toward the console before the start; the first few: a
    // console serves one client at a time.
    std::array<std::uint16_t, 8> older_{};
    std::size_t olderCount_ = 0;
    std::optional<std::uint16_t> connection_;  // the local port, once connected
    bool confirmed_ = false;                   // the connection's owner has read as ps2client
    bool attempted_ = false;                   // an attempt was seen under way
    std::optional<std::uint32_t> quietSince_;  // bound, with no row, since then
    Verdict unreached_ = Verdict::Waiting;     // once not reached, it stays so
};

// One of this PC's networks, as an adapter holds it.
struct Network {
    net::Ipv4 address, mask;
    bool operator==(const Network&) const = default;
};

bool Holds(const Network& network, const net::Ipv4& address);

// Whether none of this PC's networks holds the address; if so, named has
// the ones to name to the player (loopback left out, so possibly none). An
// adapter without an address (0.0.0.0/0) holds nothing.
bool NotHeldBy(std::span<const Network> networks, const net::Ipv4& address, std::vector<Network>& named);

}  // namespace watch
