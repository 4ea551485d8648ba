#include "RunSteps.h"

#include "Messages.h"

#include <utility>

namespace ui {

// A check of its own, the table noted first: ps2client has not started.
Next RunSteps::Check(const Fields& fields) {
    const std::uint32_t check = ++lastCheck_;
    press_ = Press{check, fields, platform_.NowMs(), platform_.NoteTable(), std::nullopt};
    return {.what = Next::Do::Check, .check = check, .fields = fields};
}

Next RunSteps::Pressed(const Fields& fields) {
    if (UnderWay()) return {};
    if (press_ && press_->fields == fields && platform_.NowMs() - press_->atMs < kPressFreshMs)
        return {};  // the press moved off Run and back
    return Check(fields);
}

Next RunSteps::Clicked(const Fields& fields) {
    if (UnderWay()) return {};
    const bool fresh = press_ && press_->fields == fields && platform_.NowMs() - press_->atMs < kPressFreshMs;
    Next next = fresh ? Next{} : Check(fields);
    Press press = std::move(*press_);
    press_.reset();
    stage_ = Stage::Checking;
    check_ = press.check;
    fields_ = std::move(press.fields);
    note_ = std::move(press.note);
    if (press.plan) return Go(*press.plan);
    return next;
}

Next RunSteps::Checked(std::uint32_t check, const launch::Plan& plan) {
    if (stage_ == Stage::Checking && check == check_) return Go(plan);
    if (press_ && press_->check == check) press_->plan = plan;
    return {};
}

Next RunSteps::CheckLate() {
    if (stage_ != Stage::Checking) return {};
    word_ = TooSlow(fields_.path, kCheckLimitMs / 1000);
    stage_ = Stage::Idle;
    note_.reset();
    return {};
}

// Checked and fit to start: the older ones for the console first.
Next RunSteps::Go(const launch::Plan& plan) {
    if (plan.problem != launch::Problem::None) {
        word_ = Refusal(plan);
        stage_ = Stage::Idle;
        note_.reset();
        return {};
    }
    launch_ = plan.launch;
    std::vector<void*> older = watched_.TakeFor(launch_.console);
    if (!older.empty()) {
        stage_ = Stage::EndingOlder;
        return {.what = Next::Do::EndOlder, .older = std::move(older)};
    }
    return OlderGone();
}

Next RunSteps::OlderGone() {
    if (stage_ != Stage::Checking && stage_ != Stage::EndingOlder) return {};
    stage_ = Stage::Starting;
    return {.what = Next::Do::Start, .launch = launch_};
}

void RunSteps::Started(void* process, std::uint32_t pid, std::uint64_t startedMs, std::string_view failure) {
    if (process) {
        std::optional<std::span<const watch::TcpRow>> before;
        if (note_) before = *note_;
        watched_.Add(process, pid, launch_.console, startedMs, before);
    } else {
        word_ = NotStarted(failure);
    }
    stage_ = Stage::Idle;
    note_.reset();
}

std::optional<std::string> RunSteps::TakeWord() { return std::exchange(word_, std::nullopt); }

}  // namespace ui
