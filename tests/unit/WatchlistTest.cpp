// What each look does with the ps2clients Run started, told as stories:
// the table each look read (or could not), whether a box could be shown,
// and what the look did.
#include "Watchlist.h"

#include "Seen.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using net::Ipv4;
using watch::TcpRow;
using watch::TcpState;
using watch::Verdict;

constexpr Ipv4 kA{192, 168, 0, 10}, kB{192, 168, 0, 11};
constexpr std::uint32_t kPidA = 4242, kPidB = 4343;
constexpr std::uint16_t kPort = 0x4711;
const auto S = TcpState::SynSent, E = TcpState::Established, W = TcpState::CloseWait;

// The fields go in by position, and their order differs from the parameters'. A pid of 0 stands
// for a row whose owner the table does not tell.
TcpRow Row(TcpState state, std::uint16_t localPort, std::uint32_t pid, Ipv4 remote = kA) {
    return {state, remote, kPort, localPort, pid};
}

// A ps2client the test stands in for: its process is a flag that says
// whether it still runs; a step that ends it clears the flag.
struct Process {
    bool running = true;
};

// The system as the looks meet it: a clock the story sets.
struct FakePlatform final : watch::Platform {
    std::uint64_t now = 0;
    std::uint64_t NowMs() override { return now; }
    // Stories here hand the table noted before a start straight to Start, so this one stays empty.
    std::optional<std::vector<TcpRow>> NoteTable() override { return std::vector<TcpRow>{}; }
    // The list knows a process only as a pointer, so what Start gave it must be the address of a
    // Process, or this cast is wrong.
    bool Running(void* process) override { return static_cast<Process*>(process)->running; }
};

// Runs looks against a list and says what each did, by name, as text:
// "A:EndAndTell(Refused) B:EndAndHold(NobodyAnswered)".
class Story {
public:
    // Names are kept by process and by console, since a held word comes back with no process. A
    // second Start to the same console takes over the console's name. The span points into the
    // parameter and is good only until Add returns.
    void Start(Process& process, const char* name, std::uint32_t pid, Ipv4 console, std::uint64_t at,
               std::vector<TcpRow> before = {}) {
        names_[&process] = name;
        consoles_[console] = name;
        list_.Add(&process, pid, console, at, std::span<const TcpRow>(before));
    }

    // A table of nullopt is a read that failed, while an empty one was read and held no rows. The
    // UDP and neighbour parts stay readable and empty in both cases.
    std::string Look(std::uint64_t at, std::optional<std::vector<TcpRow>> table, bool canTell = true) {
        testing_support::Seen seen;
        seen.tcp = std::move(table);
        return Look(at, seen, canTell);
    }

    // Taken by reference so that a story can reuse one sight over several looks and then check how
    // often its parts were read.
    std::string Look(std::uint64_t at, testing_support::Seen& seen, bool canTell = true) {
        platform_.now = at;
        std::string said;
        for (const watch::Outcome& o : list_.Look(seen, platform_, canTell)) {
            const bool words = o.word != watch::Word::None;
            // The only outcome that keeps is a word held from an earlier look and told now; its
            // process was ended back then, so the pointer must be null.
            if (o.fate == watch::Fate::Keep) {
                EXPECT_TRUE(words) << "an outcome that does nothing";
                EXPECT_EQ(o.process, nullptr) << "a held one's process was let go when it was ended";
            } else {
                EXPECT_NE(o.process, nullptr);
                // EXPECT_NE does not stop the test, so without this the cast below would write
                // through a null pointer.
                if (!o.process) continue;
                // Only End clears the flag. A process let go stays as it was, which lets a story
                // tell the two apart by looking at running.
                if (o.fate == watch::Fate::End) static_cast<Process*>(o.process)->running = false;
            }
            if (!said.empty()) said += ' ';
            said += o.process ? names_[o.process] : consoles_[o.said.console];
            said += ':';
            said += Name(o);
            if (words) said += std::string("(") + Name(o.said.verdict) + ")";
        }
        return said;
    }

    watch::Watchlist list_;
    FakePlatform platform_;

private:
    // The names with a question mark are pairs of fate and word that no story expects, so such an
    // outcome fails the comparison of texts instead of passing unnoticed.
    static std::string Name(const watch::Outcome& o) {
        if (o.fate == watch::Fate::LetGo) return o.word == watch::Word::None ? "LetGo" : "LetGo?";
        if (o.fate == watch::Fate::Keep) return o.word == watch::Word::Tell ? "Tell" : "Keep?";
        switch (o.word) {
        case watch::Word::None: return "End";
        case watch::Word::Tell: return "EndAndTell";
        case watch::Word::Hold: return "EndAndHold";
        }
        return "?";
    }
    static const char* Name(Verdict verdict) {
        switch (verdict) {
        case Verdict::Refused: return "Refused";
        case Verdict::NobodyAnswered: return "NobodyAnswered";
        case Verdict::NobodyThere: return "NobodyThere";
        default: return "?";
        }
    }

    std::map<void*, std::string> names_;
    std::map<Ipv4, std::string> consoles_;
};

const std::vector<TcpRow> kNothing;

TEST(Watchlist, ABoxUpAcrossTheDeadlineHoldsTheWordNotTheEnd) {
    Story story;
    Process a;
    // The deadline runs from the start, not from the first look: 1000 + 15000 = 16000, the time of
    // the look that ends it below.
    story.Start(a, "A", kPidA, kA, 1000);
    EXPECT_EQ(story.Look(1300, {{Row(S, 50001, 0)}}, false), "");
    EXPECT_EQ(story.Look(16000, {{Row(S, 50001, 0)}}, false), "A:EndAndHold(NobodyAnswered)");
    EXPECT_FALSE(a.running) << "not reached: ended at its verdict, box or not";
    EXPECT_TRUE(story.list_.Waiting()) << "the word still held";
    EXPECT_EQ(story.list_.NextLookMs(), watch::kWaitingLookMs);
    EXPECT_EQ(story.Look(16250, kNothing, false), "");
    EXPECT_EQ(story.Look(16500, kNothing, true), "A:Tell(NobodyAnswered)");
    EXPECT_TRUE(story.list_.Empty());
    EXPECT_FALSE(story.list_.Waiting());
    EXPECT_EQ(story.list_.NextLookMs(), 0u);
    EXPECT_EQ(story.Look(16750, kNothing, true), "") << "told twice";
}

TEST(Watchlist, TwoNotReachedAtOnceAreToldOneAtATimeHeldWordsFirst) {
    Story story;
    Process a, b, c;
    story.Start(a, "A", kPidA, kA, 0);
    story.Start(b, "B", kPidB, kB, 0);
    // Started 1000 later, C is only 14000 old at the look at 15000, so it still waits while A and
    // B are judged.
    story.Start(c, "C", 5555, Ipv4{10, 0, 0, 1}, 1000);
    EXPECT_EQ(story.Look(15000, kNothing), "A:EndAndTell(NobodyAnswered) B:EndAndHold(NobodyAnswered)");
    EXPECT_FALSE(a.running || b.running);
    EXPECT_TRUE(c.running);
    // A's box is down: B's word goes before C's new verdict.
    EXPECT_EQ(story.Look(16000, {{Row(TcpState::Closed, 50009, 5555, {10, 0, 0, 1})}}),
              "B:Tell(NobodyAnswered) C:EndAndHold(Refused)");
    EXPECT_EQ(story.Look(16250, kNothing, false), "");
    EXPECT_EQ(story.Look(16500, kNothing, true), "C:Tell(Refused)");
    EXPECT_TRUE(story.list_.Empty());
}

TEST(Watchlist, AnUnreadableLookChangesNothing) {
    Story story;
    Process waiting, serving;
    story.Start(waiting, "A", kPidA, kA, 0);
    story.Start(serving, "B", kPidB, kB, 0);
    EXPECT_EQ(story.Look(300, {{Row(S, 50001, kPidA), Row(E, 50002, kPidB, kB)}}), "");
    EXPECT_EQ(story.Look(600, std::nullopt), "");
    // The deadline alone ends nothing: a failed read leaves A and B as they were, and the next
    // readable look, at 15250, judges both. B had been connected, so it ends without a word.
    EXPECT_EQ(story.Look(15000, std::nullopt), "") << "read before: it waits for a look that can judge";
    EXPECT_TRUE(waiting.running && serving.running);
    EXPECT_TRUE(story.list_.Waiting());
    EXPECT_EQ(story.Look(15250, {{Row(S, 50001, kPidA), Row(W, 50002, kPidB, kB)}}),
              "A:EndAndTell(NobodyAnswered) B:End");
}

// Unreadable from the start, or read once and never again: let go
// unjudged past the deadline and its grace, the serving one kept.
TEST(Watchlist, UnreadableToTheDeadlineAndItsGraceIsLetGoUnjudged) {
    Story story;
    Process never, once, serving;
    story.Start(once, "O", kPidB, kB, 0);
    story.Start(serving, "S", 5555, Ipv4{10, 0, 0, 1}, 0);
    EXPECT_EQ(story.Look(300, {{Row(S, 50001, kPidB, kB), Row(E, 50002, 5555, {10, 0, 0, 1})}}), "");
    // Started at 400, it has its own count: 400 + 15000 + 5000 of grace = 20400, against 20000 for
    // the one started at 0. The looks at 19999 and 20399 stand one millisecond short of each.
    story.Start(never, "N", kPidA, kA, 400);
    EXPECT_EQ(story.Look(15000, std::nullopt), "");
    EXPECT_EQ(story.Look(19999, std::nullopt), "");
    EXPECT_EQ(story.Look(20000, std::nullopt), "O:LetGo");
    EXPECT_EQ(story.Look(20399, std::nullopt), "");
    EXPECT_EQ(story.Look(20400, std::nullopt), "N:LetGo");
    EXPECT_TRUE(never.running && once.running) << "ended on a guess";
    EXPECT_FALSE(story.list_.Waiting()) << "a closed launcher would stay for them";
    EXPECT_EQ(story.Look(90000, std::nullopt), "");
    EXPECT_EQ(story.list_.Processes(), std::vector<void*>{&serving});
}

// Once only a held word is left, a look asks the system nothing.
TEST(Watchlist, OnlyAHeldWordLeftReadsNothing) {
    Story story;
    Process a;
    story.Start(a, "A", kPidA, kA, 0);
    EXPECT_EQ(story.Look(15000, {{Row(S, 50001, kPidA)}}, false), "A:EndAndHold(NobodyAnswered)");
    // One sight serves both looks, so the sum of its counters covers the held look and the telling
    // one.
    testing_support::Seen seen;
    EXPECT_EQ(story.Look(15250, seen, false), "");
    EXPECT_EQ(story.Look(15500, seen, true), "A:Tell(NobodyAnswered)");
    EXPECT_EQ(seen.tcpReads + seen.udpReads + seen.neighbourReads, 0);
}

// Refused at once and nobody at the address: each told as soon as a look
// shows it, by its cause.
TEST(Watchlist, ToldAsSoonAsTheSystemKnows) {
    Story story;
    Process refused, nobody;
    story.Start(refused, "R", kPidA, kA, 0);
    story.Start(nobody, "N", kPidB, kB, 0);
    testing_support::Seen first;
    first.tcp = {{Row(S, 50002, kPidB, kB)}};
    // R has no TCP row, only a UDP row under its pid, while N is still connecting. R is told at
    // 1450, 1200 ms after this was first seen, and not at 1449.
    first.udp = {{{0x4712, kPidA}}};
    EXPECT_EQ(story.Look(250, first), "");
    EXPECT_EQ(story.Look(1449, first), "");
    EXPECT_EQ(story.Look(1450, first), "R:EndAndTell(Refused)");
    testing_support::Seen gone;
    // The neighbour entry for N's console is enough to tell it at 3250, long before its deadline
    // at 15000.
    gone.neighbours = {{{kB, true}}};
    EXPECT_EQ(story.Look(3250, gone), "N:EndAndTell(NobodyThere)");
    EXPECT_TRUE(story.list_.Empty());
}

TEST(Watchlist, OneEndedOnItsOwnIsLetGoReadableOrNot) {
    Story story;
    Process a, b;
    story.Start(a, "A", kPidA, kA, 0);
    story.Start(b, "B", kPidB, kB, 0);
    // The story clears the flag itself here, as when a ps2client exits unasked: the list lets it
    // go with no word, even where the table cannot be read.
    a.running = false;
    EXPECT_EQ(story.Look(300, kNothing), "A:LetGo");
    b.running = false;
    EXPECT_EQ(story.Look(600, std::nullopt), "B:LetGo");
    EXPECT_TRUE(story.list_.Empty());
}

TEST(Watchlist, ServingLooksLessOftenAndTheLauncherNeedNotStayForIt) {
    Story story;
    Process a, b;
    story.Start(a, "A", kPidA, kA, 0);
    EXPECT_EQ(story.list_.NextLookMs(), watch::kWaitingLookMs);
    EXPECT_TRUE(story.list_.Waiting());
    // Owner 0 still counts as A's, as the row goes to its console and was not in the table noted
    // before the start.
    EXPECT_EQ(story.Look(300, {{Row(E, 50001, 0)}}), "");
    EXPECT_EQ(story.list_.NextLookMs(), watch::kServingLookMs);
    EXPECT_FALSE(story.list_.Waiting());
    story.Start(b, "B", kPidB, kB, 400);
    // A single waiting ps2client sets the pace for the whole list, so B brings back the shorter
    // interval although A is serving.
    EXPECT_EQ(story.list_.NextLookMs(), watch::kWaitingLookMs) << "one still waits";
    EXPECT_EQ(story.Look(700, {{Row(E, 50001, kPidA), Row(E, 50002, kPidB, kB)}}), "");
    EXPECT_EQ(story.list_.NextLookMs(), watch::kServingLookMs);
    // A was connected before, so its row missing from a readable table means the session is over,
    // and it ends without a word at any age.
    EXPECT_EQ(story.Look(60000, {{Row(E, 50002, kPidB, kB)}}), "A:End") << "A's session reset";
    EXPECT_FALSE(a.running);
    EXPECT_TRUE(b.running);
}

TEST(Watchlist, TheNextRunToAConsoleTakesItsEarlierOneAndItsHeldWord) {
    Story story;
    Process a, b, held;
    story.Start(held, "H", 1, kA, 0);
    story.Start(b, "B", kPidB, kB, 0);
    EXPECT_EQ(story.Look(15000, {{Row(E, 50002, kPidB, kB)}}, false), "H:EndAndHold(NobodyAnswered)");
    story.Start(a, "A", kPidA, kA, 15100);
    // TakeFor hands over the processes still running for that console and drops its held word too.
    // Otherwise the look at 15300, which could show a box, would tell of H's failure while the new
    // Run is going.
    const std::vector<void*> taken = story.list_.TakeFor(kA);
    ASSERT_EQ(taken.size(), 1u) << "only A still runs; H was ended";
    EXPECT_EQ(taken[0], &a);
    EXPECT_EQ(story.Look(15300, {{Row(E, 50002, kPidB, kB)}}, true), "") << "a word of a console tried again";
    EXPECT_EQ(story.list_.Processes(), std::vector<void*>{&b});
}

// The table noted before the start holds a connection with owner 0 to the
// same console (a stranger's new one): ours is the one that appears after.
TEST(Watchlist, WhatWasInTheTableBeforeTheStartIsNotOurs) {
    Story story;
    Process a;
    // Were row 50001 taken for A's, A would count as serving and be kept past its deadline. Row
    // 50002, also of owner 0, is its own because it came after the note, and it is still
    // connecting at 15000.
    story.Start(a, "A", kPidA, kA, 0, {Row(E, 50001, 0)});
    EXPECT_EQ(story.Look(300, {{Row(E, 50001, 0), Row(S, 50002, 0)}}), "");
    EXPECT_EQ(story.Look(15000, {{Row(E, 50001, 0), Row(S, 50002, 0)}}), "A:EndAndTell(NobodyAnswered)");
}

}  // namespace
