#include "RunSteps.h"

#include "Messages.h"

#include <utility>

namespace ui {

// A check of its own, the table noted first: ps2client has not started.
Next RunSteps::Check(const Fields& fields) {
    press_ = Press{++lastCheck_, fields, platform_.NowMs(), platform_.NoteTable(), std::nullopt};
    return Next::Check;
}

// The last press's checks serve these fields: the same, and fresh.
bool RunSteps::PressServes(const Fields& fields) {
    return press_ && press_->fields == fields && platform_.NowMs() - press_->atMs < kPressFreshMs;
}

Next RunSteps::Pressed(const Fields& fields) {
    if (UnderWay() || PressServes(fields)) return Next::Wait;  // PressServes: moved off Run and back
    return Check(fields);
}

// The press's checks where they serve, else a check of its own, which
// takes the press's place; either way it is Run's from here.
Next RunSteps::Clicked(const Fields& fields) {
    if (UnderWay()) return Next::Wait;
    const Next next = PressServes(fields) ? Next::Wait : Check(fields);
    Press press = std::move(*press_);
    press_.reset();
    stage_ = Stage::Checking;
    check_ = press.check;
    fields_ = std::move(press.fields);
    note_ = std::move(press.note);
    if (press.plan) return Go(std::move(*press.plan));
    return next;
}

Next RunSteps::Checked(std::uint32_t check, launch::Plan&& plan) {
    if (stage_ == Stage::Checking && check == check_) return Go(std::move(plan));
    if (press_ && press_->check == check) press_->plan = std::move(plan);
    return Next::Wait;
}

Next RunSteps::CheckLate(const launch::Question& unanswered) {
    if (stage_ != Stage::Checking) return Next::Wait;
    word_ = TooSlow(unanswered, kCheckLimitMs / 1000);
    return Over();
}

// Checked and fit to start: the older ones for the console first.
Next RunSteps::Go(launch::Plan&& plan) {
    if (plan.problem != launch::Problem::None) {
        word_ = Refusal(plan);
        return Over();
    }
    launch_ = std::move(plan.launch);
    console_ = launch_.console;
    older_ = watched_.TakeFor(console_);
    if (older_.empty()) return OlderGone();
    stage_ = Stage::EndingOlder;
    return Next::EndOlder;
}

Next RunSteps::OlderGone() {
    if (stage_ != Stage::Checking && stage_ != Stage::EndingOlder) return Next::Wait;
    stage_ = Stage::Starting;
    return Next::Start;
}

void RunSteps::Started(void* process, std::uint32_t pid, std::uint64_t startedMs, std::string_view failure) {
    if (process) {
        std::optional<std::span<const watch::TcpRow>> before;
        if (note_) before = *note_;
        watched_.Add(process, pid, console_, startedMs, before);
    } else {
        word_ = NotStarted(failure);
    }
    Over();
}

Next RunSteps::Over() {
    stage_ = Stage::Idle;
    note_.reset();
    return Next::Wait;
}

std::optional<std::string> RunSteps::TakeWord() { return std::exchange(word_, std::nullopt); }

}  // namespace ui
