/*
 * Keeps the list of started processes and turns a look at the system into outcomes for the caller
 * to carry out; no process is ended here. Look lets go an entry whose process has stopped running
 * and passes the others still running to Decide, which asks the entry's Judge. A process is handed
 * out once, by TakeFor or in an Outcome. Its entry may stay on without it, until its word is told.
 */
#include "Watchlist.h"

#include <algorithm>

namespace watch {

void Watchlist::Add(void* process, std::uint32_t pid, const net::Ipv4& console, std::uint64_t startedMs,
                    std::optional<std::span<const TcpRow>> before) {
    entries_.push_back({process, startedMs, Judge(console, pid, before)});
}

std::vector<void*> Watchlist::TakeFor(const net::Ipv4& console) {
    std::vector<void*> taken;
    std::erase_if(entries_, [&](const Entry& entry) {
        if (entry.judge.Console() != console) return false;
        // Null for an entry kept only for its held word: it is erased with nothing to hand back.
        if (entry.process) taken.push_back(entry.process);
        return true;
    });
    return taken;
}

Fate Watchlist::Decide(Entry& entry, Sight& sight, std::uint64_t nowMs) {
    // Capped, not cut to 32 bits: after some 49.7 days the count would wrap to 0 and a long-served
    // process would look just started.
    const std::uint32_t since = std::uint32_t(std::min<std::uint64_t>(nowMs - entry.startedMs, UINT32_MAX));
    const auto table = sight.Tcp();
    if (!table) {
        // Nothing ended on a guess: a later look judges, unless none could
        // read the table by the deadline and its grace. One serving its
        // console is left serving.
        return entry.last != Verdict::Reached && since >= kDeadlineMs + kGraceMs ? Fate::LetGo : Fate::Keep;
    }
    entry.last = entry.judge.See(*table, sight, since);
    switch (entry.last) {
    case Verdict::Waiting:
    case Verdict::Reached:
        return Fate::Keep;
    case Verdict::SessionOver:
        return Fate::End;
    case Verdict::NobodyAnswered:
    case Verdict::Refused:
    case Verdict::NobodyThere:
        entry.held = true;
        return Fate::End;
    }
    return Fate::Keep;
}

std::vector<Outcome> Watchlist::Look(Sight& sight, Platform& platform, bool canTell) {
    std::vector<Outcome> outcomes;
    // The word told this look: one held from an earlier look first.
    const Entry* told = nullptr;
    if (canTell) {
        const auto held = std::find_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.held; });
        // The pointer stays good through the loop, as entries are erased only after it.
        if (held != entries_.end()) told = &*held;
    }
    for (Entry& entry : entries_) {
        if (entry.held) {
            if (&entry != told) continue;
            outcomes.push_back({nullptr, Fate::Keep, Word::Tell, {entry.judge.Console(), entry.last}});
            entry.done = true;
            continue;
        }
        const Fate fate = platform.Running(entry.process) ? Decide(entry, sight, platform.NowMs()) : Fate::LetGo;
        Word word = Word::None;
        // True only if Decide set it just now; those held earlier were dealt with above.
        if (entry.held) {
            word = canTell && !told ? Word::Tell : Word::Hold;
            if (word == Word::Tell) told = &entry;
        }
        if (fate == Fate::Keep) continue;
        outcomes.push_back({entry.process, fate, word, {entry.judge.Console(), entry.last}});
        // The outcome now carries the process, so Processes and TakeFor must not hand it out
        // again.
        entry.process = nullptr;
        // Two refused in one look: the first is told and done, the second stays with a null
        // process for a later look.
        entry.done = !entry.held || word == Word::Tell;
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
