// Run's steps as stories: what the window begins next from each answer of
// its work aside (the checks done or late, the older ones gone, the start
// made or failed), what it holds to tell, whether a closed launcher may end,
// and that what the start started is watched from its start.
#include "RunSteps.h"

#include "Seen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using net::Ipv4;
using ui::Next;
using watch::TcpRow;
using watch::TcpState;

constexpr Ipv4 kConsole{192, 168, 0, 10}, kOther{192, 168, 0, 11};
const ui::Fields kTyped{"192.168.0.10", "C:\\Games\\game.bin"};

struct Process {
    bool running = true;
};

// The clock the story sets, the table noted before each start, and how
// often it was noted.
struct FakePlatform final : watch::Platform {
    std::uint64_t now = 0;
    std::optional<std::vector<TcpRow>> table = std::vector<TcpRow>{};
    int notes = 0;
    std::uint64_t NowMs() override { return now; }
    std::optional<std::vector<TcpRow>> NoteTable() override {
        ++notes;
        return table;
    }
    bool Running(void* process) override { return static_cast<Process*>(process)->running; }
};

launch::Plan Fit(Ipv4 console = kConsole) {
    launch::Plan plan;
    plan.launch = {"C:\\run\\ps2client.exe", "ps2client.exe -h ...", "C:\\run", console};
    return plan;
}

launch::Plan Refused(launch::Problem problem) {
    launch::Plan plan;
    plan.problem = problem;
    return plan;
}

struct Story {
    FakePlatform platform;
    watch::Watchlist watched;
    ui::RunSteps steps{watched, platform};
    std::vector<void*> ended;  // what the last "end" took

    // What the window is told to begin, as text, with what it is given
    // for it: "check 1", "end 1", "start 192.168.0.10", "" for nothing.
    std::string Said(Next next) {
        switch (next) {
        case Next::Wait: return "";
        case Next::Check: return "check " + std::to_string(steps.CheckAsked());
        case Next::EndOlder: ended = steps.TakeOlder(); return "end " + std::to_string(ended.size());
        case Next::Start: return "start " + net::Dotted(steps.TakeLaunch().console);
        }
        return "?";
    }
    std::string Press(const ui::Fields& fields = kTyped) { return Said(steps.Pressed(fields)); }
    std::string Click(const ui::Fields& fields = kTyped) { return Said(steps.Clicked(fields)); }
    std::string Checked(std::uint32_t check, launch::Plan plan = Fit()) {
        return Said(steps.Checked(check, std::move(plan)));
    }
    // A look at the system, for the watch: the TCP table as given.
    std::vector<watch::Outcome> Look(std::uint64_t at, std::vector<TcpRow> rows, bool canTell) {
        platform.now = at;
        testing_support::Seen seen;
        seen.tcp = std::move(rows);
        return watched.Look(seen, platform, canTell);
    }
};

// The quick path: the press's checks and note serve the click, which
// starts at once; what it started is watched, and holds a closed launcher.
TEST(RunSteps, ThePressChecksAndNotesTheClickStartsAtOnce) {
    Story story;
    Process child;
    story.platform.now = 1000;
    EXPECT_EQ(story.Press(), "check 1");
    EXPECT_EQ(story.platform.notes, 1);
    EXPECT_FALSE(story.steps.UnderWay()) << "a press alone is no Run";
    EXPECT_EQ(story.Checked(1), "");
    story.platform.now = 1120;
    EXPECT_EQ(story.Click(), "start 192.168.0.10");
    EXPECT_EQ(story.platform.notes, 1) << "noted again at the click";
    EXPECT_TRUE(story.steps.UnderWay());
    EXPECT_FALSE(story.steps.Checking()) << "the limit would run with nothing to wait for";
    EXPECT_FALSE(story.steps.MayEnd()) << "closed during the start";
    story.steps.Started(&child, 4242, 1130, "");
    EXPECT_FALSE(story.steps.UnderWay());
    EXPECT_FALSE(story.steps.HasWord());
    EXPECT_EQ(story.watched.Processes(), std::vector<void*>{&child});
    EXPECT_FALSE(story.steps.MayEnd()) << "its ps2client still waits";
    EXPECT_EQ(story.Look(1400, {{TcpState::Established, kConsole, 0x4711, 50001, 0}}, true).size(), 0u);
    EXPECT_TRUE(story.steps.MayEnd()) << "serving: nothing left to wait for";
}

// Pressed again (the pointer moved off Run and back) with the same fields:
// the same checks; other fields, or later than fresh: checks anew.
TEST(RunSteps, APressIsCheckedOnceWhileFreshAndTheSameFields) {
    Story story;
    EXPECT_EQ(story.Press(), "check 1");
    story.platform.now = 2000;
    EXPECT_EQ(story.Press(), "");
    EXPECT_EQ(story.Press({"192.168.0.11", kTyped.path}), "check 2");
    story.platform.now += ui::kPressFreshMs;
    EXPECT_EQ(story.Press({"192.168.0.11", kTyped.path}), "check 3");
    EXPECT_EQ(story.platform.notes, 3);
}

// The click before the press's checks answer waits for them; the limit
// runs meanwhile.
TEST(RunSteps, AClickBeforeThePressChecksAnsweredWaitsForThem) {
    Story story;
    EXPECT_EQ(story.Press(), "check 1");
    EXPECT_EQ(story.Click(), "");
    EXPECT_TRUE(story.steps.Checking());
    EXPECT_EQ(story.Checked(1), "start 192.168.0.10");
    EXPECT_EQ(story.platform.notes, 1);
}

// Typed into between press and release, released late, or clicked with
// no press (Enter, a screen reader): the click's own checks and note; the
// press's answer, coming after, is let go.
TEST(RunSteps, TheClickChecksForItselfWhereThePressCannotServe) {
    const struct {
        const char* name;
        ui::Fields clicked;
        std::uint64_t clickedAt;
    } cases[] = {
        {"typed into", {kTyped.address, "C:\\Games\\other.bin"}, 100},
        {"the address typed into", {"192.168.0.1", kTyped.path}, 100},
        {"released late", kTyped, ui::kPressFreshMs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Story story;
        EXPECT_EQ(story.Press(), "check 1");
        story.platform.now = c.clickedAt;
        EXPECT_EQ(story.Click(c.clicked), "check 2");
        EXPECT_EQ(story.platform.notes, 2);
        EXPECT_EQ(story.Checked(1), "") << "the press's checks started it";
        EXPECT_TRUE(story.steps.Checking());
        EXPECT_EQ(story.Checked(2), "start 192.168.0.10");
    }
    Story unpressed;
    EXPECT_EQ(unpressed.Click(), "check 1");
    EXPECT_EQ(unpressed.Checked(1), "start 192.168.0.10");
}

// Checks that do not answer by the limit: the word says so, naming the
// path; their late answer starts nothing and says nothing.
TEST(RunSteps, ChecksLateAreARefusalAndTheirLateAnswerChangesNothing) {
    Story story;
    EXPECT_EQ(story.Click(), "check 1");
    EXPECT_FALSE(story.steps.MayEnd()) << "closed during the checks";
    const launch::Question unanswered{launch::Question::About::Emulator, "\\\\nas\\tools"};
    EXPECT_EQ(story.Said(story.steps.CheckLate(unanswered)), "");
    EXPECT_FALSE(story.steps.UnderWay());
    ASSERT_TRUE(story.steps.HasWord());
    EXPECT_FALSE(story.steps.MayEnd()) << "its word untold";
    const std::string word = *story.steps.TakeWord();
    EXPECT_NE(word.find("не удалось проверить за 10\u00A0секунд"), std::string::npos) << word;
    EXPECT_NE(word.find(":\n" + unanswered.path + "\n"), std::string::npos) << "names what did not answer: " << word;
    EXPECT_EQ(word.find(kTyped.path), std::string::npos) << "the image, which did answer: " << word;
    EXPECT_FALSE(story.steps.HasWord()) << "taken once";
    EXPECT_TRUE(story.steps.MayEnd());
    EXPECT_EQ(story.Checked(1), "");
    EXPECT_FALSE(story.steps.HasWord());
    EXPECT_EQ(story.Said(story.steps.CheckLate(unanswered)), "") << "a limit with no checks under way";
    EXPECT_FALSE(story.steps.HasWord());
    EXPECT_EQ(story.Click(), "check 2") << "the next Run";
}

// A refusal or a failed start: the word, nothing watched.
TEST(RunSteps, ARefusalOrAFailedStartIsTheWordAndNothingIsWatched) {
    Story story;
    EXPECT_EQ(story.Click(), "check 1");
    EXPECT_EQ(story.Checked(1, Refused(launch::Problem::NoAddress)), "");
    EXPECT_FALSE(story.steps.UnderWay());
    EXPECT_EQ(story.steps.TakeWord(), "Введите IP-адрес приставки.");

    EXPECT_EQ(story.Click(), "check 2");
    EXPECT_EQ(story.Checked(2), "start 192.168.0.10");
    story.steps.Started(nullptr, 0, 0, "Отказано в доступе.");
    EXPECT_FALSE(story.steps.UnderWay());
    EXPECT_TRUE(story.watched.Empty());
    EXPECT_FALSE(story.steps.MayEnd()) << "its word untold";
    EXPECT_EQ(story.steps.TakeWord(), "Не удалось запустить ps2client.exe:\nОтказано в доступе.");
    EXPECT_TRUE(story.steps.MayEnd());
}

// Run again to a console: the older ps2client for it ended and awaited
// aside before the start, its held word dropped; another console's kept.
TEST(RunSteps, RunAgainEndsTheOlderAsideThenStarts) {
    Story story;
    Process older, other, newer;
    story.watched.Add(&older, 1, kConsole, 0, std::vector<TcpRow>{});
    story.watched.Add(&other, 2, kOther, 0, std::vector<TcpRow>{});
    story.platform.now = 500;
    EXPECT_EQ(story.Click(), "check 1");
    ASSERT_EQ(story.Checked(1), "end 1");
    EXPECT_EQ(story.ended, std::vector<void*>{&older});
    EXPECT_TRUE(story.steps.UnderWay());
    EXPECT_FALSE(story.steps.MayEnd()) << "closed during the older's wait";
    EXPECT_EQ(story.Click(), "") << "Run again while the older goes";
    EXPECT_EQ(story.Said(story.steps.OlderGone()), "start 192.168.0.10");
    story.steps.Started(&newer, 3, 2500, "");
    EXPECT_EQ(story.watched.Processes(), (std::vector<void*>{&other, &newer}));
    EXPECT_EQ(story.Said(story.steps.OlderGone()), "") << "an answer out of turn";
}

// While a Run is under way, a press checks nothing and a click does
// nothing: one Run at a time.
TEST(RunSteps, OneRunAtATime) {
    Story story;
    EXPECT_EQ(story.Click(), "check 1");
    EXPECT_EQ(story.Press(), "");
    EXPECT_EQ(story.Click(), "");
    EXPECT_EQ(story.platform.notes, 1);
    EXPECT_EQ(story.Checked(1), "start 192.168.0.10");
    EXPECT_EQ(story.Press(), "");
    EXPECT_EQ(story.Click(), "");
}

// Started while Open or About is up (no box can show): watched at once,
// its deadline from its start, whatever the dialog does.
TEST(RunSteps, StartedUnderADialogIsWatchedFromItsStart) {
    Story story;
    Process child;
    EXPECT_EQ(story.Click(), "check 1");
    EXPECT_EQ(story.Checked(1), "start 192.168.0.10");
    story.steps.Started(&child, 4242, 800, "");
    EXPECT_TRUE(story.Look(15799, {{TcpState::SynSent, kConsole, 0x4711, 50001, 0}}, false).empty());
    const auto outcomes = story.Look(15800, {{TcpState::SynSent, kConsole, 0x4711, 50001, 0}}, false);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].fate, watch::Fate::End);
    EXPECT_EQ(outcomes[0].word, watch::Word::Hold);
    EXPECT_FALSE(story.steps.MayEnd()) << "the word held";
}

// The table noted at the press is the one the watch holds older rows by;
// where it could not be read, only rows of the new one's own count.
TEST(RunSteps, TheNoteTakenBeforeTheStartIsTheWatchs) {
    const TcpRow olderRow{TcpState::Established, kConsole, 0x4711, 50001, 0};
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "noted" : "unreadable");
        Story story;
        Process child;
        story.platform.table = readable ? std::optional(std::vector<TcpRow>{olderRow}) : std::nullopt;
        story.Press();
        story.platform.table = std::vector<TcpRow>{};
        story.Checked(1);
        story.Click();
        story.steps.Started(&child, 4242, 100, "");
        story.Look(400, {olderRow}, true);
        EXPECT_EQ(story.watched.NextLookMs(), watch::kWaitingLookMs) << "a row older than it taken as its own";
        // A new one of owner 0: its own by the note, not known without.
        story.Look(700, {olderRow, {TcpState::Established, kConsole, 0x4711, 50002, 0}}, true);
        EXPECT_EQ(story.watched.NextLookMs(), readable ? watch::kServingLookMs : watch::kWaitingLookMs);
        story.Look(1000, {olderRow, {TcpState::Established, kConsole, 0x4711, 50002, 4242}}, true);
        EXPECT_EQ(story.watched.NextLookMs(), watch::kServingLookMs);
    }
}

}  // namespace
