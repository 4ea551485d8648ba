#include "Watchlist.h"

#include <algorithm>

namespace watch {

void Watchlist::Add(void* process, std::uint32_t pid, const net::Ipv4& console, std::uint64_t startedMs,
                    std::span<const TcpRow> before) {
    entries_.push_back({process, startedMs, Judge(console, pid, before)});
}

std::vector<void*> Watchlist::TakeFor(const net::Ipv4& console) {
    std::vector<void*> taken;
    std::erase_if(entries_, [&](const Entry& entry) {
        if (entry.judge.Console() != console) return false;
        if (entry.process) taken.push_back(entry.process);
        return true;
    });
    return taken;
}

Step Watchlist::Decide(Entry& entry, const Sight& sight, bool (*running)(void* process)) {
    if (!running(entry.process)) return Step::LetGo;
    const std::uint32_t since = std::uint32_t(std::min<std::uint64_t>(sight.nowMs - entry.startedMs, UINT32_MAX));
    if (!sight.table) {
        // Nothing ended on a guess: the next look judges, unless no look
        // could read the table at all by its deadline.
        return !entry.read && since >= kDeadlineMs ? Step::LetGo : Step::Watch;
    }
    entry.read = true;
    entry.last = entry.judge.See(*sight.table, since);
    switch (entry.last) {
    case Verdict::Waiting:
    case Verdict::Reached:
        return Step::Watch;
    case Verdict::SessionOver:
        return Step::End;
    case Verdict::NobodyAnswered:
    case Verdict::Refused:
        break;
    }
    return Step::EndAndHold;
}

std::vector<Outcome> Watchlist::Look(const Sight& sight, bool (*running)(void* process)) {
    std::vector<Outcome> outcomes;
    // The word told this look: one held from an earlier look first.
    const Entry* told = nullptr;
    if (sight.canTell) {
        const auto held = std::find_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.held; });
        if (held != entries_.end()) told = &*held;
    }
    for (Entry& entry : entries_) {
        if (entry.held) {
            if (&entry != told) continue;
            outcomes.push_back({nullptr, Step::Tell, {entry.judge.Console(), entry.last}});
            entry.done = true;
            continue;
        }
        Step step = Decide(entry, sight, running);
        if (step == Step::EndAndHold && sight.canTell && !told) {
            step = Step::EndAndTell;
            told = &entry;
        }
        if (step == Step::Watch) continue;
        outcomes.push_back({entry.process, step, {entry.judge.Console(), entry.last}});
        entry.process = nullptr;
        if (step == Step::EndAndHold) entry.held = true;
        else entry.done = true;
    }
    std::erase_if(entries_, [](const Entry& e) { return e.done; });
    return outcomes;
}

std::vector<void*> Watchlist::Processes() const {
    std::vector<void*> processes;
    for (const Entry& entry : entries_)
        if (entry.process) processes.push_back(entry.process);
    return processes;
}

std::uint32_t Watchlist::NextLookMs() const {
    if (entries_.empty()) return 0;
    return Waiting() ? kWaitingLookMs : kServingLookMs;
}

bool Watchlist::Waiting() const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const Entry& e) { return e.held || e.last != Verdict::Reached; });
}

}  // namespace watch
