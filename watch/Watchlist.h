// What each look at the system's TCP table does with the ps2clients Run
// started: which to end, which to tell the player of and when, which to
// forget, how soon to look again. Portable: no platform header, so the
// policy is unit-tested natively as stories; the Windows half only reads
// the table, ends processes and shows the word.
#pragma once

#include "Judge.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace watch {

// One look at the table a second while every watched ps2client serves its
// console: a game lasts hours, and a look makes the system work. Four while
// one still waits: its deadline is told to the quarter second.
constexpr std::uint32_t kWaitingLookMs = 250;
constexpr std::uint32_t kServingLookMs = 1000;

// One that was ended without reaching its console: what the player is told.
struct NotReached {
    net::Ipv4 console;
    Verdict verdict;  // NobodyAnswered or Refused
};

// What one look does with one watched ps2client. Only Watch and
// EndAndHold keep it on the list.
enum class Step : std::uint8_t {
    Watch,       // no verdict yet, or serving its console: looked at again
    End,         // its session is over, and it would spin: ended, nothing said
    EndAndTell,  // not reached: ended, and the player told now
    EndAndHold,  // not reached: ended; the player is told once a box can show
    Tell,        // held earlier: the player told now
    LetGo,       // ended on its own, or unjudged by its deadline: left as it is
};

// What became of one at a look, for the caller to carry out.
struct Outcome {
    void* process;  // the caller's, opaque here; null once ended
    Step step;
    NotReached word;  // for EndAndTell, EndAndHold and Tell
};

// One look: the table where it could be read, the time, and whether a box
// can be shown now (no other window of the launcher's is up).
struct Sight {
    std::optional<std::span<const TcpRow>> table;
    std::uint64_t nowMs;
    bool canTell;
};

class Watchlist {
public:
    // A ps2client just started for the console; before: the table as noted
    // before its start, so that its own connection is never taken for an
    // older one.
    void Add(void* process, std::uint32_t pid, const net::Ipv4& console, std::uint64_t startedMs,
             std::span<const TcpRow> before);
    // Takes off the list the ones started earlier for the console, for the
    // caller to end where they still run: the console talks to the newest,
    // and only one can hear its messages. A word held about that console
    // goes too: the player is trying it again.
    std::vector<void*> TakeFor(const net::Ipv4& console);
    // One look, running telling whether a process still runs: every
    // ps2client's step but Watch, in the list's order. At most one word is
    // told a look, and none where no box can be shown; a held word before a
    // new one. A look that cannot read the table judges nothing.
    std::vector<Outcome> Look(const Sight& sight, bool (*running)(void* process));

    // Milliseconds to the next look; 0 when there is nothing to look at.
    std::uint32_t NextLookMs() const;
    // Whether one still waits for its console, or a word is still held:
    // the launcher, once closed, stays only for those.
    bool Waiting() const;
    bool Empty() const { return entries_.empty(); }
    // Every process still held, for the caller to let go at its end.
    std::vector<void*> Processes() const;

private:
    struct Entry {
        void* process;
        std::uint64_t startedMs;
        Judge judge;
        Verdict last = Verdict::Waiting;  // at the last look that read the table
        bool read = false;                // a look has read the table since its start
        bool held = false;                // ended, not reached, the player not told yet
        bool done = false;                // off the list at the end of this look
    };
    // Its step at this look, the word aside.
    static Step Decide(Entry& entry, const Sight& sight, bool (*running)(void* process));

    std::vector<Entry> entries_;
};

}  // namespace watch
