// What each look does with the ps2clients Run started, told as stories:
// the table each look read (or could not), whether a box could be shown,
// and what the look did.
#include "Watchlist.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using net::Ipv4;
using watch::Step;
using watch::TcpRow;
using watch::TcpState;
using watch::Verdict;

constexpr Ipv4 kA{192, 168, 0, 10}, kB{192, 168, 0, 11};
constexpr std::uint32_t kPidA = 4242, kPidB = 4343;
constexpr std::uint16_t kPort = 0x4711;
const auto S = TcpState::SynSent, E = TcpState::Established, W = TcpState::CloseWait;

TcpRow Row(TcpState state, std::uint16_t localPort, std::uint32_t pid, Ipv4 remote = kA) {
    return {state, remote, kPort, localPort, pid};
}

// A ps2client the test stands in for: its process is a flag that says
// whether it still runs; a step that ends it clears the flag.
struct Process {
    bool running = true;
};

bool Running(void* process) { return static_cast<Process*>(process)->running; }

// Runs looks against a list and says what each did, by name, as text:
// "A:EndAndTell(Refused) B:EndAndHold(NobodyAnswered)".
class Story {
public:
    void Start(Process& process, const char* name, std::uint32_t pid, Ipv4 console, std::uint64_t at,
               std::vector<TcpRow> before = {}) {
        names_[&process] = name;
        consoles_[console] = name;
        list_.Add(&process, pid, console, at, before);
    }

    std::string Look(std::uint64_t at, std::optional<std::vector<TcpRow>> table, bool canTell = true) {
        std::optional<std::span<const TcpRow>> seen;
        if (table) seen = *table;
        std::string said;
        for (const watch::Outcome& o : list_.Look({seen, at, canTell}, Running)) {
            const bool ends = o.step == Step::End || o.step == Step::EndAndTell || o.step == Step::EndAndHold;
            const bool words = o.step == Step::EndAndTell || o.step == Step::EndAndHold || o.step == Step::Tell;
            if (o.step == Step::Tell) {
                EXPECT_EQ(o.process, nullptr) << "a held one's process was let go when it was ended";
            } else {
                EXPECT_NE(o.process, nullptr);
                if (!o.process) continue;
                if (ends) static_cast<Process*>(o.process)->running = false;
            }
            if (!said.empty()) said += ' ';
            said += o.process ? names_[o.process] : consoles_[o.word.console];
            said += ':';
            said += Name(o.step);
            if (words) said += std::string("(") + (o.word.verdict == Verdict::Refused ? "Refused" : "NobodyAnswered") + ")";
        }
        return said;
    }

    watch::Watchlist list_;

private:
    static const char* Name(Step step) {
        switch (step) {
        case Step::Watch: return "Watch";
        case Step::End: return "End";
        case Step::EndAndTell: return "EndAndTell";
        case Step::EndAndHold: return "EndAndHold";
        case Step::Tell: return "Tell";
        case Step::LetGo: return "LetGo";
        }
        return "?";
    }

    std::map<void*, std::string> names_;
    std::map<Ipv4, std::string> consoles_;
};

const std::vector<TcpRow> kNothing;

TEST(Watchlist, ABoxUpAcrossTheDeadlineHoldsTheWordNotTheEnd) {
    Story story;
    Process a;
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
    story.Start(c, "C", 5555, Ipv4{10, 0, 0, 1}, 1000);
    EXPECT_EQ(story.Look(15000, kNothing), "A:EndAndTell(Refused) B:EndAndHold(Refused)");
    EXPECT_FALSE(a.running || b.running);
    EXPECT_TRUE(c.running);
    // A's box is down: B's word goes before C's new verdict.
    EXPECT_EQ(story.Look(16000, {{Row(S, 50009, 5555, {10, 0, 0, 1})}}), "B:Tell(Refused) C:EndAndHold(NobodyAnswered)");
    EXPECT_EQ(story.Look(16250, kNothing, false), "");
    EXPECT_EQ(story.Look(16500, kNothing, true), "C:Tell(NobodyAnswered)");
    EXPECT_TRUE(story.list_.Empty());
}

TEST(Watchlist, AnUnreadableLookChangesNothing) {
    Story story;
    Process waiting, serving;
    story.Start(waiting, "A", kPidA, kA, 0);
    story.Start(serving, "B", kPidB, kB, 0);
    EXPECT_EQ(story.Look(300, {{Row(S, 50001, kPidA), Row(E, 50002, kPidB, kB)}}), "");
    EXPECT_EQ(story.Look(600, std::nullopt), "");
    EXPECT_EQ(story.Look(15000, std::nullopt), "") << "read before: it waits for a look that can judge";
    EXPECT_TRUE(waiting.running && serving.running);
    EXPECT_TRUE(story.list_.Waiting());
    EXPECT_EQ(story.Look(15250, {{Row(S, 50001, kPidA), Row(W, 50002, kPidB, kB)}}),
              "A:EndAndTell(NobodyAnswered) B:End");
}

TEST(Watchlist, UnreadableToTheDeadlineIsLetGoUnjudged) {
    Story story;
    Process a;
    story.Start(a, "A", kPidA, kA, 0);
    EXPECT_EQ(story.Look(300, std::nullopt), "");
    EXPECT_EQ(story.Look(14999, std::nullopt), "");
    EXPECT_EQ(story.Look(15000, std::nullopt), "A:LetGo");
    EXPECT_TRUE(a.running) << "ended on a guess";
    EXPECT_TRUE(story.list_.Empty());
}

TEST(Watchlist, OneEndedOnItsOwnIsLetGoReadableOrNot) {
    Story story;
    Process a, b;
    story.Start(a, "A", kPidA, kA, 0);
    story.Start(b, "B", kPidB, kB, 0);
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
    EXPECT_EQ(story.Look(300, {{Row(E, 50001, 0)}}), "");
    EXPECT_EQ(story.list_.NextLookMs(), watch::kServingLookMs);
    EXPECT_FALSE(story.list_.Waiting());
    story.Start(b, "B", kPidB, kB, 400);
    EXPECT_EQ(story.list_.NextLookMs(), watch::kWaitingLookMs) << "one still waits";
    EXPECT_EQ(story.Look(700, {{Row(E, 50001, kPidA), Row(E, 50002, kPidB, kB)}}), "");
    EXPECT_EQ(story.list_.NextLookMs(), watch::kServingLookMs);
    EXPECT_EQ(story.Look(60000, {{Row(E, 50002, kPidB, kB)}}), "A:End") << "A's session reset";
    EXPECT_FALSE(a.running);
    EXPECT_TRUE(b.running);
}

TEST(Watchlist, TheNextRunToAConsoleTakesItsEarlierOneAndItsHeldWord) {
    Story story;
    Process a, b, held;
    story.Start(held, "H", 1, kA, 0);
    story.Start(b, "B", kPidB, kB, 0);
    EXPECT_EQ(story.Look(15000, {{Row(E, 50002, kPidB, kB)}}, false), "H:EndAndHold(Refused)");
    story.Start(a, "A", kPidA, kA, 15100);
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
    story.Start(a, "A", kPidA, kA, 0, {Row(E, 50001, 0)});
    EXPECT_EQ(story.Look(300, {{Row(E, 50001, 0), Row(S, 50002, 0)}}), "");
    EXPECT_EQ(story.Look(15000, {{Row(E, 50001, 0), Row(S, 50002, 0)}}), "A:EndAndTell(NobodyAnswered)");
}

}  // namespace
