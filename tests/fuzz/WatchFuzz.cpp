// Random runs of looks at the system for a few ps2clients, each with the
// table noted before its start (unreadable or crowded at times): rows of
// their own, strangers' and of owner 0 coming and going, tables unreadable,
// the signs late or missing, boxes possible or not, processes ending on
// their own; some with their connect held back after the bind, as a loaded
// PC holds it. The watch keeps its promises whatever the looks: never "not
// reached" once a connection of its own was seen established; never a
// session taken for over while its connection is still listed, established,
// as its own; never a cause the looks did not show, nor "not answered"
// before the deadline; never one ended whose connect came within the stall
// allowed after its bind; every one decided by its deadline and grace,
// unless the last look that read the table showed it connected.
#include "Seen.h"
#include "Watchlist.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace watch;

constexpr net::Ipv4 kConsoles[] = {{192, 168, 0, 10}, {192, 168, 0, 11}, {10, 0, 0, 1}};
constexpr std::uint32_t kStranger = 999;

// The input read as a run of choices; zeros once it is used up.
class Choices {
public:
    Choices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    unsigned Next() { return at_ < size_ ? data_[at_++] : 0; }
    bool More() const { return at_ < size_; }

private:
    const uint8_t* data_;
    size_t size_, at_ = 0;
};

struct Child {
    bool running = true;
    std::uint32_t pid;
    net::Ipv4 console;
    std::uint64_t started;
    bool decided = false;        // an outcome with its process came
    bool unresolvedSeen = false;
    bool connectedAtLastRead = false;
    // Once a row of its own was seen established, the local port of the
    // connection the watch follows: the last of its own established at the
    // first look that showed one.
    std::optional<std::uint16_t> followed;
    // Held back: bound at boundMs after its start, its connect (a row of
    // its own, or of owner 0, under way or established) listed from
    // connectMs on, nothing of its own toward the console before.
    struct Stall {
        std::uint32_t boundMs, connectMs;
        TcpState state;
        std::uint32_t rowPid;
    };
    std::optional<Stall> stall;
};

// How long a connect may be held back after the bind and never be taken
// for a refusal.
constexpr std::uint32_t kStallAllowedMs = 1000;

struct Fake final : Platform {
    std::uint64_t now = 0;
    std::uint64_t NowMs() override { return now; }
    std::optional<std::vector<TcpRow>> NoteTable() override { return std::vector<TcpRow>{}; }
    bool Running(void* process) override { return static_cast<Child*>(process)->running; }
};

[[noreturn]] void Broken(const char* promise) {
    fprintf(stderr, "broken: %s\n", promise);
    abort();
}

std::uint32_t PidOf(Choices& in, const std::vector<Child>& children) {
    const unsigned pick = in.Next() % (children.size() + 2);
    if (pick < children.size()) return children[pick].pid;
    return pick == children.size() ? 0 : kStranger;
}

// A row toward one of the consoles, its 0x4711 or another port.
TcpRow RowOf(Choices& in, const std::vector<Child>& children) {
    const unsigned where = in.Next();
    const auto state = TcpState(1 + in.Next() % 12);
    const auto localPort = std::uint16_t(50000 + in.Next() % 4);
    return {state, kConsoles[where % 3], std::uint16_t(where & 8 ? 80 : kConsolePort), localPort,
            PidOf(in, children)};
}

bool Toward(const TcpRow& row, const Child& child) {
    return row.remote == child.console && row.remotePort == kConsolePort;
}

// Its followed connection listed established by its own pid (each of its
// own rows), or by nobody known and by nothing else.
bool StillListed(std::span<const TcpRow> table, const Child& child) {
    bool own = false, ownOther = false, unowned = false, other = false;
    for (const TcpRow& row : table) {
        if (!Toward(row, child) || row.localPort != *child.followed) continue;
        const bool established = row.state == TcpState::Established;
        if (row.pid == child.pid) {
            own |= established;
            ownOther |= !established;
        } else if (established && row.pid == 0) {
            unowned = true;
        } else {
            other = true;
        }
    }
    return !ownOther && (own || (unowned && !other));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Choices in(data, size);
    std::vector<Child> children(1 + in.Next() % 3);
    Fake fake;
    Watchlist list;
    // Each to a console of its own: Run ends the earlier one for it.
    for (size_t i = 0; i < children.size(); ++i) children[i] = {true, 100 + std::uint32_t(i), kConsoles[i], i * 100};
    for (Child& child : children) {
        // The table noted before its start, unreadable at times, with as
        // many older connections as a busy PC may have.
        std::optional<std::vector<TcpRow>> before;
        if (in.Next() & 1) {
            before.emplace();
            for (unsigned n = in.Next() % 12; n; --n) before->push_back(RowOf(in, children));
        }
        std::optional<std::span<const TcpRow>> noted;
        if (before) noted = *before;
        list.Add(&child, child.pid, child.console, child.started, noted);
        if (in.Next() % 3 == 0) {
            const std::uint32_t bound = (in.Next() | in.Next() << 8) % 2000;
            child.stall = Child::Stall{bound, bound + (in.Next() | in.Next() << 8) % (kStallAllowedMs + 1),
                                       in.Next() & 1 ? TcpState::Established : TcpState::SynSent,
                                       in.Next() & 1 ? child.pid : 0};
        }
    }
    // No look before the last start.
    fake.now = children.back().started;
    while (in.More()) {
        fake.now += (in.Next() | in.Next() << 8) % 4000;
        testing_support::Seen seen;
        const unsigned flags = in.Next();
        if (flags & 1) seen.tcp = std::nullopt;
        if (flags & 2) seen.udp = std::nullopt;
        if (flags & 4) seen.neighbours = std::nullopt;
        const bool canTell = !(flags & 8);
        if (flags & 16) children[in.Next() % children.size()].running = false;
        if (seen.tcp)
            for (unsigned n = in.Next() % 4; n; --n) seen.tcp->push_back(RowOf(in, children));
        if (seen.udp)
            for (unsigned n = in.Next() % 3; n; --n)
                seen.udp->push_back({std::uint16_t(in.Next() & 1 ? kMessagePort : 5000), PidOf(in, children)});
        for (const Child& child : children) seen.threads[child.pid] = in.Next() % 4;
        // A held-back one shows its bind, then its connect, and nothing of
        // its own before.
        for (const Child& child : children) {
            if (!child.stall) continue;
            const std::uint64_t since = fake.now - child.started;
            const bool bound = since >= child.stall->boundMs, connected = since >= child.stall->connectMs;
            auto early = [&](const TcpRow& row) {
                return !connected && Toward(row, child) && (row.pid == child.pid || row.pid == 0);
            };
            if (seen.tcp) {
                std::erase_if(*seen.tcp, early);
                if (connected && child.running)
                    seen.tcp->push_back({child.stall->state, child.console, kConsolePort, 50010, child.stall->rowPid});
            }
            if (seen.udp) {
                std::erase_if(*seen.udp, [&](const UdpRow& row) { return !bound && row.pid == child.pid; });
                if (bound && child.running) seen.udp->push_back({kMessagePort, child.pid});
            }
            if (!bound) seen.threads[child.pid] = 1;
        }
        if (seen.neighbours)
            for (unsigned n = in.Next() % 3; n; --n) {
                const unsigned pick = in.Next();
                seen.neighbours->push_back({kConsoles[pick % 3], (pick & 4) != 0});
            }

        // What this look shows of each, before the watch sees it.
        for (Child& child : children) {
            if (seen.neighbours)
                for (const Neighbour& n : *seen.neighbours)
                    if (n.address == child.console && n.unresolved) child.unresolvedSeen = true;
            if (!seen.tcp) continue;
            child.connectedAtLastRead = false;
            const bool judged = child.running && !child.decided && !child.followed;
            for (const TcpRow& row : *seen.tcp) {
                if (!Toward(row, child) || row.state != TcpState::Established) continue;
                if (row.pid == child.pid && judged) child.followed = row.localPort;
                if (row.pid == child.pid || row.pid == 0) child.connectedAtLastRead = true;
            }
        }

        for (const Outcome& o : list.Look(seen, fake, canTell)) {
            if (!o.process) continue;  // a held word told: its cause was checked when it was held
            Child& child = *static_cast<Child*>(o.process);
            child.decided = true;
            if (o.fate == Fate::End && child.stall && fake.now - child.started < child.stall->connectMs)
                Broken("ended before its connect, held back within the stall allowed");
            if (o.fate == Fate::End) child.running = false;
            if (o.fate == Fate::End && o.word == Word::None && child.followed && StillListed(*seen.tcp, child))
                Broken("its session taken for over while its connection was listed as its own");
            if (o.word == Word::None) continue;
            if (child.followed) Broken("told not reached after its own connection");
            if (o.said.verdict == Verdict::NobodyThere && !child.unresolvedSeen)
                Broken("told nobody there, never seen unresolved");
            if (o.said.verdict == Verdict::NobodyAnswered && fake.now - child.started < kDeadlineMs)
                Broken("told unanswered before its deadline");
            if (o.said.verdict == Verdict::Refused) {
                bool resolved = seen.neighbours.has_value();
                if (seen.neighbours)
                    for (const Neighbour& n : *seen.neighbours)
                        if (n.address == child.console && n.unresolved) resolved = false;
                if (!resolved) Broken("told refused, the address not seen resolved");
            }
        }
        for (const Child& child : children)
            if (!child.decided && fake.now - child.started >= kDeadlineMs + kGraceMs && !child.connectedAtLastRead)
                Broken("undecided past its deadline and grace, not connected");
    }
    return 0;
}
