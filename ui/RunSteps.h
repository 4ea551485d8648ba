// Run's steps, from the press to the watch, as the window takes them: the
// work aside (the checks, the older ps2clients' end, the start) answers,
// and this says what comes next. One Run at a time; while one is under way
// the window answers as ever, whatever the player does, and Run again does
// nothing. Portable: no platform header, so the steps are unit-tested
// natively as stories.
#pragma once

#include "Asking.h"
#include "Plan.h"
#include "Watchlist.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// A press's checks and its note of the table serve the click that follows
// for this long; a press held longer, or let go elsewhere, is checked
// again at the click.
constexpr std::uint32_t kPressFreshMs = 3000;

// Run's checks may wait on a share whose server sleeps: this long after
// the click they are a refusal, and their late answer changes nothing.
constexpr std::uint32_t kCheckLimitMs = 10000;

// The two fields as Run read them.
struct Fields {
    std::string address, path;
    bool operator==(const Fields&) const = default;
};

// What the window begins next, aside, with what RunSteps holds for it;
// each answers by the call named.
enum class Next : std::uint8_t {
    Wait,      // nothing: an answer is awaited, or Run is over
    Check,     // the checks of FieldsAsked(): Checked(CheckAsked(), plan)
    EndOlder,  // TakeOlder() ended, their handles closed, and awaited: OlderGone()
    Start,     // TakeLaunch() started: Started(...)
};

class RunSteps {
public:
    // watched: where what Run starts is watched from its start; platform:
    // the clock and the table noted before each start.
    RunSteps(watch::Watchlist& watched, watch::Platform& platform) : watched_(watched), platform_(platform) {}

    // Run went down: its checks begun and the table noted now, for the
    // click that follows; not while a Run is under way, nor again while
    // the last press's are fresh and of the same fields.
    Next Pressed(const Fields& fields);
    // Run's click: the press's checks where they are fresh and of these
    // fields, answered or not; else checks of its own. Nothing while a Run
    // is under way.
    Next Clicked(const Fields& fields);

    // The answers.
    Next Checked(std::uint32_t check, launch::Plan&& plan);
    // kCheckLimitMs since the click, and the checks have not answered;
    // unanswered: what they were asking then.
    Next CheckLate(const launch::Question& unanswered);
    Next OlderGone();
    // process: what the start started (null where it failed: failure, the
    // system's reason), its id and when.
    void Started(void* process, std::uint32_t pid, std::uint64_t startedMs, std::string_view failure);

    // What the step asks for: the checks of the press, or of the Run.
    std::uint32_t CheckAsked() const { return press_ ? press_->check : check_; }
    const Fields& FieldsAsked() const { return press_ ? press_->fields : fields_; }
    std::vector<void*> TakeOlder() { return std::move(older_); }
    launch::Launch TakeLaunch() { return std::move(launch_); }

    bool UnderWay() const { return stage_ != Stage::Idle; }
    // Waiting for the checks since the click: the limit runs.
    bool Checking() const { return stage_ == Stage::Checking; }
    // What Run has to tell the player (a refusal, checks too slow, a
    // failed start), held until a box can show; taken once.
    bool HasWord() const { return word_.has_value(); }
    std::optional<std::string> TakeWord();
    // Closed, the program may end now: no Run under way, no word of Run's
    // or the watch's held, no ps2client still waiting for its console.
    bool MayEnd() const { return !UnderWay() && !word_ && !watched_.Waiting(); }

private:
    enum class Stage : std::uint8_t { Idle, Checking, EndingOlder, Starting };
    using Note = std::optional<std::vector<watch::TcpRow>>;
    struct Press {
        std::uint32_t check;
        Fields fields;
        std::uint64_t atMs;
        Note note;
        std::optional<launch::Plan> plan;  // once answered
    };

    bool PressServes(const Fields& fields);
    Next Check(const Fields& fields);
    Next Go(launch::Plan&& plan);
    Next Over();

    watch::Watchlist& watched_;
    watch::Platform& platform_;
    Stage stage_ = Stage::Idle;
    std::uint32_t lastCheck_ = 0;
    std::optional<Press> press_;
    // The Run under way.
    std::uint32_t check_ = 0;
    Fields fields_;
    Note note_;
    launch::Launch launch_;
    net::Ipv4 console_{};
    std::optional<std::string> word_;
    std::vector<void*> older_;
};

}  // namespace ui
