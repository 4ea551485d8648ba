// What became of a started ps2client, from what the system showed over
// time, as the two Wine lines and Windows show it.
#include "Judge.h"
#include "Seen.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using net::Ipv4;
using watch::Neighbour;
using watch::TcpRow;
using watch::TcpState;
using watch::UdpRow;
using watch::Verdict;

constexpr Ipv4 kConsole{192, 168, 0, 10}, kOtherConsole{192, 168, 0, 11};
constexpr std::uint32_t kChild = 4242, kStranger = 777;
constexpr std::uint16_t kPort = 0x4711;

TcpRow Row(TcpState state, std::uint16_t localPort, std::uint32_t pid, Ipv4 remote = kConsole,
           std::uint16_t remotePort = kPort) {
    return {state, remote, remotePort, localPort, pid};
}

// The other parts of a look: the UDP table, ps2client's threads, the
// neighbour table; each unreadable where nullopt.
struct More {
    std::optional<std::vector<UdpRow>> udp = std::vector<UdpRow>{};
    std::optional<std::uint32_t> threads = std::nullopt;
    std::optional<std::vector<Neighbour>> neighbours = std::vector<Neighbour>{};
};

// One look: the time since ps2client's start, what the TCP table listed,
// the verdict expected then, and the rest of what the system showed.
struct Look {
    std::uint32_t ms;
    std::vector<TcpRow> rows;
    Verdict verdict;
    More more = {};
};

struct Story {
    const char* name;
    std::vector<Look> looks;
    std::optional<std::vector<TcpRow>> before = std::vector<TcpRow>{};  // the table when ps2client started
};

// Bound to the message port: by its own pid (Windows, Wine 10), or by
// nobody yet known with its waiting thread beside the first (Wine 8).
const More kBoundOwn{{{{0x4712, kChild}}}}, kBoundUnknown{{{{0x4712, 0}}}, 2},
    kPortAnothers{{{{0x4712, 0}}}, 1};  // a second copy: it could not bind, so no waiting thread
More Resolution(bool unresolved, Ipv4 address = kConsole) { return {.neighbours = {{{address, unresolved}}}}; }

TEST(Judge, Stories) {
    const auto S = TcpState::SynSent, E = TcpState::Established, C = TcpState::Closed, W = TcpState::CloseWait;
    const Story stories[] = {
        {"no sign at all: not answered by the deadline, no cause named",
         {{100, {}, Verdict::Waiting}, {14999, {}, Verdict::Waiting}, {15000, {}, Verdict::NobodyAnswered}}},
        {"refused, leaving a closed row: told at once",
         {{100, {}, Verdict::Waiting}, {300, {Row(C, 50001, kChild)}, Verdict::Refused}}},
        {"unanswered past the deadline",
         {{300, {Row(S, 50001, 0)}, Verdict::Waiting},
          {14999, {Row(S, 50001, 0)}, Verdict::Waiting},
          {15000, {Row(S, 50001, 0)}, Verdict::NobodyAnswered}}},
        {"not reached stays so: unanswered, then the attempt ends; refused, then a late connection",
         {{15000, {Row(S, 50001, 0)}, Verdict::NobodyAnswered}, {21000, {}, Verdict::NobodyAnswered}}},
        {"refused stays so", {{300, {Row(C, 50001, kChild)}, Verdict::Refused},
                              {900, {Row(E, 50002, kChild)}, Verdict::Refused}}},
        {"an attempt then closed", {{300, {Row(S, 50001, kChild)}, Verdict::Waiting},
                                    {800, {Row(C, 50001, kChild)}, Verdict::Refused}}},
        {"an attempt then gone",
         {{300, {Row(S, 50001, 0)}, Verdict::Waiting}, {800, {}, Verdict::Refused}}},
        {"reached with owner 0, then the child's, then the console closes",
         {{300, {Row(E, 50001, 0)}, Verdict::Reached},
          {600, {Row(E, 50001, kChild)}, Verdict::Reached},
          {60000, {Row(E, 50001, kChild)}, Verdict::Reached},
          {60500, {Row(W, 50001, kChild)}, Verdict::SessionOver}}},
        {"reached, then reset: gone",
         {{300, {Row(E, 50001, kChild)}, Verdict::Reached}, {900, {}, Verdict::SessionOver}}},
        {"reached, then closed", {{300, {Row(E, 50001, kChild)}, Verdict::Reached},
                                  {900, {Row(C, 50001, kChild)}, Verdict::SessionOver}}},
        {"another process's connection to the same console is not ours",
         {{300, {Row(E, 50002, kStranger), Row(S, 50001, kChild)}, Verdict::Waiting},
          {15000, {Row(E, 50002, kStranger), Row(S, 50001, kChild)}, Verdict::NobodyAnswered}}},
        {"ours to another console or port is not this console",
         {{300, {Row(E, 50002, kChild, kOtherConsole), Row(E, 50003, kChild, kConsole, 80)}, Verdict::Waiting},
          {15000, {Row(E, 50002, kChild, kOtherConsole), Row(E, 50003, kChild, kConsole, 80)},
           Verdict::NobodyAnswered}}},
        {"a stranger's session ending leaves ours",
         {{300, {Row(E, 50001, kChild), Row(E, 50002, kStranger)}, Verdict::Reached},
          {900, {Row(E, 50001, kChild), Row(W, 50002, kStranger)}, Verdict::Reached},
          {1200, {Row(E, 50001, kChild)}, Verdict::Reached}}},
        {"connections told apart by local port: a new one of ours keeps the old one's end",
         {{300, {Row(E, 50001, kChild)}, Verdict::Reached},
          {900, {Row(W, 50001, kChild), Row(E, 50009, kChild)}, Verdict::SessionOver}}},
        {"an unowned connection that turns out a stranger's",
         {{300, {Row(E, 50002, 0), Row(S, 50001, 0)}, Verdict::Reached},
          {600, {Row(E, 50002, kStranger), Row(S, 50001, 0)}, Verdict::Waiting},
          {15000, {Row(E, 50002, kStranger), Row(S, 50001, 0)}, Verdict::NobodyAnswered}}},
        {"an unowned connection older than ps2client is not ours",
         {{300, {Row(E, 50002, 0), Row(S, 50001, 0)}, Verdict::Waiting},
          {15000, {Row(E, 50002, 0), Row(S, 50001, 0)}, Verdict::NobodyAnswered}},
         std::vector<TcpRow>{Row(E, 50002, 0)}},
        {"two connections, owner 0 listed first and ps2client's: its owner's is ours",
         {{300, {Row(E, 50002, 0), Row(E, 50001, kChild)}, Verdict::Reached},
          {600, {Row(W, 50002, 0), Row(E, 50001, kChild)}, Verdict::Reached}}},
        {"two connections, ps2client's listed first and owner 0: its owner's is ours",
         {{300, {Row(E, 50001, kChild), Row(E, 50002, 0)}, Verdict::Reached},
          {600, {Row(E, 50001, kChild), Row(W, 50002, 0)}, Verdict::Reached}}},
        {"connected, then a stranger's new connection listed before ours",
         {{300, {Row(E, 50001, kChild)}, Verdict::Reached},
          {600, {Row(E, 50002, kStranger), Row(E, 50001, kChild)}, Verdict::Reached},
          {900, {Row(W, 50002, 0), Row(E, 50001, kChild)}, Verdict::Reached}}},
        {"its own connection already in the table noted first: owner 0, then its own",
         {{300, {Row(E, 50001, 0)}, Verdict::Waiting}, {600, {Row(E, 50001, kChild)}, Verdict::Reached},
          {900, {Row(W, 50001, kChild)}, Verdict::SessionOver}},
         std::vector<TcpRow>{Row(E, 50001, 0)}},
        {"refused at once, no row, bound by nobody known yet and its thread: told once settled",
         {{250, {}, Verdict::Waiting, kBoundUnknown}, {1449, {}, Verdict::Waiting, kBoundUnknown},
          {1450, {}, Verdict::Refused, kBoundUnknown}}},
        {"refused at once, no row, bound by its own pid", {{250, {}, Verdict::Waiting, kBoundOwn},
                                                          {1200, {}, Verdict::Waiting, kBoundOwn},
                                                          {1450, {}, Verdict::Refused, kBoundOwn}}},
        {"a connect held back 300 ms after the bind: under way, then reached and kept",
         {{250, {}, Verdict::Waiting, kBoundUnknown}, {550, {Row(S, 50001, 0)}, Verdict::Waiting, kBoundUnknown},
          {800, {Row(E, 50001, 0)}, Verdict::Reached, kBoundUnknown},
          {20000, {Row(E, 50001, kChild)}, Verdict::Reached}}},
        {"a connect held back 900 ms after the bind: never taken for a refusal",
         {{250, {}, Verdict::Waiting, kBoundOwn}, {500, {}, Verdict::Waiting, kBoundOwn},
          {750, {}, Verdict::Waiting, kBoundOwn}, {1000, {}, Verdict::Waiting, kBoundOwn},
          {1150, {Row(S, 50001, kChild)}, Verdict::Waiting, kBoundOwn},
          {1400, {Row(E, 50001, kChild)}, Verdict::Reached, kBoundOwn},
          {20000, {Row(E, 50001, kChild)}, Verdict::Reached}}},
        {"held back a whole second after the bind was first seen: still not refused",
         {{250, {}, Verdict::Waiting, kBoundOwn}, {1000, {}, Verdict::Waiting, kBoundOwn},
          {1250, {}, Verdict::Waiting, kBoundOwn}, {1251, {Row(E, 50001, kChild)}, Verdict::Reached, kBoundOwn}}},
        {"the message port another's: no sign, the deadline tells, naming no cause",
         {{250, {}, Verdict::Waiting, kPortAnothers}, {5000, {}, Verdict::Waiting, kPortAnothers},
          {15000, {}, Verdict::NobodyAnswered, kPortAnothers}}},
        {"the port bound by a stranger whose owner shows: not its own",
         {{250, {}, Verdict::Waiting, {{{{0x4712, kStranger}}}, 2}},
          {5000, {}, Verdict::Waiting, {{{{0x4712, kStranger}}}, 2}}}},
        {"threads unreadable: no sign", {{250, {}, Verdict::Waiting, {{{{0x4712, 0}}}}},
                                         {5000, {}, Verdict::Waiting, {{{{0x4712, 0}}}}}}},
        {"the UDP table unreadable: no sign", {{250, {}, Verdict::Waiting, {std::nullopt, 2}},
                                               {5000, {}, Verdict::Waiting, {std::nullopt, 2}}}},
        {"bound, then its connection shows: reached",
         {{250, {}, Verdict::Waiting, kBoundUnknown}, {500, {Row(E, 50001, 0)}, Verdict::Reached, kBoundUnknown}}},
        {"bound, then its attempt shows, then the port again: the quiet spell starts afresh",
         {{250, {}, Verdict::Waiting, kBoundOwn}, {400, {Row(TcpState::TimeWait, 50001, kChild)}, Verdict::Waiting,
                                                   kBoundOwn},
          {500, {}, Verdict::Waiting, kBoundOwn}, {1699, {}, Verdict::Waiting, kBoundOwn},
          {1700, {}, Verdict::Refused, kBoundOwn}}},
        {"bound, then a look without the sign: the quiet spell starts afresh",
         {{250, {}, Verdict::Waiting, kBoundOwn}, {400, {}, Verdict::Waiting, {std::nullopt}},
          {500, {}, Verdict::Waiting, kBoundOwn}, {1699, {}, Verdict::Waiting, kBoundOwn},
          {1700, {}, Verdict::Refused, kBoundOwn}}},
        {"nobody holds the address on the PC's network: the attempt gone, resolution failed",
         {{300, {Row(S, 50001, 0)}, Verdict::Waiting, Resolution(true)},
          {3000, {Row(S, 50001, 0)}, Verdict::Waiting, Resolution(true)},
          {3250, {}, Verdict::NobodyThere, Resolution(true)},
          {15000, {}, Verdict::NobodyThere}}},
        {"the same, the attempt left closed", {{300, {Row(S, 50001, kChild)}, Verdict::Waiting},
                                               {3250, {Row(C, 50001, kChild)}, Verdict::NobodyThere,
                                                Resolution(true)}}},
        {"the same, found by the quiet sign", {{250, {}, Verdict::Waiting, kBoundOwn},
                                               {1450, {}, Verdict::NobodyThere,
                                                {{{{0x4712, kChild}}}, 1, {{{kConsole, true}}}}}}},
        {"refused on the PC's network: the address resolved",
         {{300, {Row(S, 50001, kChild)}, Verdict::Waiting}, {1300, {}, Verdict::Refused, Resolution(false)}}},
        {"another address unresolved says nothing of the console's",
         {{300, {Row(S, 50001, kChild)}, Verdict::Waiting}, {3250, {}, Verdict::Refused,
                                                             Resolution(true, kOtherConsole)}}},
        {"resolution unknown: the deadline tells, naming no cause",
         {{300, {Row(S, 50001, 0)}, Verdict::Waiting}, {3250, {}, Verdict::Waiting, {.neighbours = std::nullopt}},
          {14999, {}, Verdict::Waiting, {.neighbours = std::nullopt}},
          {15000, {}, Verdict::NobodyAnswered, {.neighbours = std::nullopt}}}},
        {"a slow resolution, then the console answers: reached",
         {{300, {Row(S, 50001, 0)}, Verdict::Waiting, Resolution(true)},
          {2900, {Row(E, 50001, 0)}, Verdict::Reached, Resolution(true)},
          {3200, {Row(E, 50001, kChild)}, Verdict::Reached, Resolution(true)},
          {20000, {Row(E, 50001, kChild)}, Verdict::Reached}}},
        {"an unowned connection gone before its owner showed is not known as ours",
         {{300, {Row(E, 50001, 0)}, Verdict::Reached}, {600, {}, Verdict::Waiting},
          {14999, {}, Verdict::Waiting}, {15000, {}, Verdict::NobodyAnswered}}},
        {"an unowned connection gone, then ours is seen under way",
         {{300, {Row(E, 50001, 0)}, Verdict::Reached}, {600, {Row(S, 50002, kChild)}, Verdict::Waiting},
          {15000, {Row(S, 50002, kChild)}, Verdict::NobodyAnswered}}},
        {"the table before unknown: an unowned attempt keeps the quiet sign off",
         {{250, {Row(S, 50001, 0)}, Verdict::Waiting, kBoundOwn}, {500, {Row(S, 50001, 0)}, Verdict::Waiting, kBoundOwn},
          {15000, {Row(S, 50001, 0)}, Verdict::NobodyAnswered, kBoundOwn}},
         std::nullopt},
        {"older connections by the note, owner 0 (the ps2client Run again ended): refused as fast",
         {{250, {Row(TcpState::TimeWait, 50002, 0), Row(E, 50003, 0)}, Verdict::Waiting, kBoundUnknown},
          {1449, {Row(TcpState::TimeWait, 50002, 0), Row(E, 50003, 0)}, Verdict::Waiting, kBoundUnknown},
          {1450, {Row(TcpState::TimeWait, 50002, 0), Row(E, 50003, 0)}, Verdict::Refused, kBoundUnknown}},
         std::vector<TcpRow>{Row(E, 50002, 0), Row(E, 50003, 0)}},
        {"the table before unknown: rows with owner 0 are not known as ours",
         {{300, {Row(E, 50001, 0), Row(S, 50002, 0)}, Verdict::Waiting},
          {600, {Row(E, 50001, kChild)}, Verdict::Reached},
          {900, {}, Verdict::SessionOver}},
         std::nullopt},
        {"its own connection, then its port another process's: its session is over",
         {{300, {Row(E, 50001, kChild)}, Verdict::Reached}, {900, {Row(E, 50001, kStranger)}, Verdict::SessionOver}}},
        {"its port listed twice, owner 0 first: its own is the one that counts",
         {{300, {Row(E, 50001, 0)}, Verdict::Reached},
          {600, {Row(E, 50001, 0), Row(E, 50001, kChild)}, Verdict::Reached},
          {900, {Row(C, 50001, kChild)}, Verdict::SessionOver}}},
        {"its own connection, then listed with owner 0 only: still its own",
         {{300, {Row(E, 50001, kChild)}, Verdict::Reached},
          {600, {Row(E, 50001, 0)}, Verdict::Reached},
          {900, {}, Verdict::SessionOver}}},
        {"its port listed twice, its own first and another's: its own is the one that counts",
         {{300, {Row(E, 50001, kChild)}, Verdict::Reached},
          {600, {Row(E, 50001, kChild), Row(E, 50001, kStranger)}, Verdict::Reached}}},
        {"its own and an unowned connection, then only the unowned one: its own is over",
         {{300, {Row(E, 50001, kChild), Row(E, 50002, 0)}, Verdict::Reached},
          {600, {Row(E, 50002, 0)}, Verdict::SessionOver}}},
        {"the table noted first: only rows toward this console are older",
         {{300, {Row(E, 50009, 0)}, Verdict::Reached}},
         std::vector<TcpRow>{Row(E, 50009, 0, kOtherConsole), Row(E, 50009, 0, kConsole, 80)}},
        {"an unowned connection, then its own on another port beside it: its own is the one followed",
         {{300, {Row(E, 50000, 0)}, Verdict::Reached},
          {600, {Row(E, 50000, 0), Row(E, 50003, kChild)}, Verdict::Reached},
          {900, {Row(E, 50000, 0)}, Verdict::SessionOver}}},
        {"more older connections than it keeps: those it keeps are still not its own",
         {{300, {Row(E, 50001, 0), Row(E, 50002, 0), Row(E, 50003, 0), Row(E, 50004, 0), Row(E, 50005, 0),
                 Row(E, 50006, 0), Row(E, 50007, 0), Row(E, 50008, 0), Row(S, 50010, kChild)},
           Verdict::Waiting}},
         std::vector<TcpRow>{Row(E, 50001, 0), Row(E, 50002, 0), Row(E, 50003, 0), Row(E, 50004, 0),
                             Row(E, 50005, 0), Row(E, 50006, 0), Row(E, 50007, 0), Row(E, 50008, 0),
                             Row(E, 50009, 0)}},
        {"a slow start: no row until late, then reached",
         {{9000, {}, Verdict::Waiting}, {14000, {Row(E, 50001, 0)}, Verdict::Reached},
          {30000, {Row(E, 50001, kChild)}, Verdict::Reached}}},
    };
    for (const Story& story : stories) {
        SCOPED_TRACE(story.name);
        std::optional<std::span<const TcpRow>> before;
        if (story.before) before = *story.before;
        watch::Judge judge(kConsole, kChild, before);
        for (size_t i = 0; i < story.looks.size(); ++i) {
            const Look& look = story.looks[i];
            testing_support::Seen more;
            more.udp = look.more.udp;
            more.neighbours = look.more.neighbours;
            if (look.more.threads) more.threads[kChild] = *look.more.threads;
            EXPECT_EQ(int(judge.See(look.rows, more, look.ms)), int(look.verdict)) << "look " << i + 1 << " at " << look.ms
                                                                            << " ms";
        }
    }
}

TEST(Networks, HoldsAndWhatToName) {
    const watch::Network home{{192, 168, 1, 5}, {255, 255, 255, 0}}, wide{{10, 1, 2, 3}, {255, 0, 0, 0}};
    EXPECT_TRUE(watch::Holds(home, {192, 168, 1, 200}));
    EXPECT_TRUE(watch::Holds(home, {192, 168, 1, 0}));
    EXPECT_FALSE(watch::Holds(home, {192, 168, 0, 10}));
    EXPECT_FALSE(watch::Holds(home, {193, 168, 1, 5}));
    EXPECT_TRUE(watch::Holds(wide, {10, 200, 0, 1}));
    EXPECT_FALSE(watch::Holds(wide, {11, 1, 2, 3}));
    EXPECT_EQ(net::Dotted({0, 10, 200, 255}), "0.10.200.255");
    EXPECT_EQ(net::Dotted({9, 99, 100, 19}), "9.99.100.19");

    // Masks into the fourth number.
    const watch::Network upper{{192, 168, 1, 200}, {255, 255, 255, 128}}, pair{{10, 0, 0, 9}, {255, 255, 255, 252}},
        one{{10, 0, 0, 99}, {255, 255, 255, 255}};
    EXPECT_TRUE(watch::Holds(upper, {192, 168, 1, 128}));
    EXPECT_FALSE(watch::Holds(upper, {192, 168, 1, 127}));
    EXPECT_TRUE(watch::Holds(pair, {10, 0, 0, 11}));
    EXPECT_FALSE(watch::Holds(pair, {10, 0, 0, 12}));
    EXPECT_TRUE(watch::Holds(one, {10, 0, 0, 99}));
    EXPECT_FALSE(watch::Holds(one, {10, 0, 0, 98}));

    // Held by one: nothing to say. Held by none: the PC's networks to name,
    // loopback and unconfigured adapters left out.
    const watch::Network loopback{{127, 0, 0, 1}, {255, 0, 0, 0}}, unconfigured{{0, 0, 0, 0}, {0, 0, 0, 0}};
    const std::vector<watch::Network> pc = {loopback, unconfigured, home, wide};
    std::vector<watch::Network> named{home};
    EXPECT_FALSE(watch::NotHeldBy(pc, {192, 168, 1, 9}, named));
    EXPECT_FALSE(watch::NotHeldBy(pc, {127, 0, 32, 4}, named));
    ASSERT_TRUE(watch::NotHeldBy(pc, {198, 51, 100, 1}, named));
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named, (std::vector<watch::Network>{home, wide}));
    EXPECT_TRUE(watch::NotHeldBy(std::vector<watch::Network>{loopback}, {10, 0, 0, 1}, named));
    EXPECT_TRUE(named.empty()) << "loopback is not named";
}

}  // namespace
