// What became of a started ps2client, judged from what the system's TCP
// table showed over time: whether it reached the console, and when its
// session is over. Portable: no platform header, so it is unit-tested
// natively.
#pragma once

#include "Ipv4.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace watch {

// ps2client connects once to the console's TCP port 0x4711, and never
// gives up: refused or unanswered, it waits forever, saying nothing; once
// the console closes or resets the connection, it spins forever.
constexpr std::uint16_t kConsolePort = 0x4711;

// A console on the network answers in well under a second; a slow PC's
// virus scan can hold a new program's start for seconds.
constexpr std::uint32_t kDeadlineMs = 15000;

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

enum class Verdict {
    Waiting,         // no answer yet, and still time
    Reached,         // connected: the console is serving the game
    NobodyAnswered,  // the attempt was still unanswered at the deadline
    Refused,         // the attempt ended at once, or none was seen by the deadline
    SessionOver,     // the console closed or reset the connection
};

// Follows one started ps2client. Its rows are those toward the console's
// 0x4711 owned by it, or by nobody yet known (a new socket's owner can
// read 0 until it is first read from) and missing from the table the judge
// was given at first; its connection, once made, is told apart from
// others by its local port. A closed row counts as gone. Plain data: it is
// copied freely.
class Judge {
public:
    // before: the table as noted just before ps2client started.
    Judge(net::Ipv4 console, std::uint32_t pid, std::span<const TcpRow> before);
    // The table as it is now, and the time since ps2client's start.
    Verdict See(std::span<const TcpRow> table, std::uint32_t msSinceStart);
    const net::Ipv4& Console() const { return console_; }

private:
    bool TowardConsole(const TcpRow& row) const;
    bool MaybeOurs(const TcpRow& row) const;

    net::Ipv4 console_;
    std::uint32_t pid_;
    // Local ports toward the console before the start; the first few: a
    // console serves one client at a time.
    std::array<std::uint16_t, 8> older_{};
    std::size_t olderCount_ = 0;
    std::optional<std::uint16_t> connection_;  // the local port, once connected
    bool attempted_ = false;                   // an attempt was seen under way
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

// 192.168.1.0/24
std::string Describe(const Network& network);

}  // namespace watch
