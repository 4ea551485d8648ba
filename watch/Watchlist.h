// What each look at the system does with the ps2clients Run started:
// which to end, which to tell the player of and when, which to forget, how
// soon to look again. Portable: no platform header, so the policy is
// unit-tested natively as stories; the Windows half only reads
// the tables, starts and ends processes and shows the word.
#pragma once

#include "Judge.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace watch {

// One look a second while every watched ps2client serves its console: a
// game lasts hours, and a look makes the system work. Four while one still
// waits: a refusal is told soon after it shows, the deadline to the quarter.
constexpr std::uint32_t kWaitingLookMs = 250;
constexpr std::uint32_t kServingLookMs = 1000;

// Past its deadline by this much with no look able to read the table, one
// is let go unjudged: nothing is ended on a guess.
constexpr std::uint32_t kGraceMs = 5000;

// One that was ended without reaching its console: what the player is told.
struct NotReached {
    net::Ipv4 console;
    Verdict verdict;  // NobodyAnswered, Refused or NobodyThere
};

// What a look does with one's process.
enum class Fate : std::uint8_t {
    Keep,   // still watched, or already ended
    End,    // can serve no more: ended
    LetGo,  // ended on its own, or unjudged past its grace: left as it is
};

// What a look does with the word about one not reached.
enum class Word : std::uint8_t {
    None,
    Tell,  // the player told now
    Hold,  // told once a box can show
};

// What became of one at a look, for the caller to carry out.
struct Outcome {
    void* process;  // the caller's, opaque here; null where it was ended earlier
    Fate fate;
    Word word;
    NotReached said;  // where word is not None
};

// What Run and the looks need of the system besides the look itself.
class Platform {
public:
    virtual std::uint64_t NowMs() = 0;
    // The TCP table as it is now; nullopt where it cannot be read.
    virtual std::optional<std::vector<TcpRow>> NoteTable() = 0;
    virtual bool Running(void* process) = 0;

protected:
    ~Platform() = default;
};

class Watchlist {
public:
    // A started ps2client, watched from startedMs; before: the TCP table
    // noted before its start (nullopt where it could not be read), so that
    // its own connection is never taken for an older one.
    void Add(void* process, std::uint32_t pid, const net::Ipv4& console, std::uint64_t startedMs,
             std::optional<std::span<const TcpRow>> before);
    // Run again to a console: the earlier ps2clients for it, off the watch
    // for the caller to end and await (the console talks to the newest,
    // and only one can hear its messages); a word held about one goes too:
    // the player is trying it again.
    std::vector<void*> TakeFor(const net::Ipv4& console);

    // One look: every ps2client's outcome but those kept and silent, in
    // the list's order. At most one word is told a look, and none where no
    // box can be shown (canTell false); a held word before a new one. The
    // sight is asked only for what the entries need: none while only held
    // words are left, and a look that cannot read the TCP table judges
    // nothing.
    std::vector<Outcome> Look(Sight& sight, Platform& platform, bool canTell);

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
        bool held = false;                // ended, not reached, the player not told yet
        bool done = false;                // off the list at the end of this look
    };
    // Its fate at this look, with no word yet: a verdict of not reached
    // ends it and holds the word.
    static Fate Decide(Entry& entry, Sight& sight, std::uint64_t nowMs);

    std::vector<Entry> entries_;
};

}  // namespace watch
