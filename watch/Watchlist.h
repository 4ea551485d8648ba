// What Run does and what each look at the system does with the ps2clients
// Run started: which to end, which to tell the player of and when, which
// to forget, how soon to look again. Portable: no platform header, so the
// policy is unit-tested natively as stories; the Windows half only reads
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
// waits: a refusal is told within a second, the deadline to the quarter.
constexpr std::uint32_t kWaitingLookMs = 250;
constexpr std::uint32_t kServingLookMs = 1000;

// Past its deadline by this much with no look able to read the table, one
// is let go unjudged: nothing is ended on a guess.
constexpr std::uint32_t kGraceMs = 5000;

// A table noted when Run went down serves the click for this long; a press
// held longer, or let go elsewhere, is noted again at the click.
constexpr std::uint32_t kNoteFreshMs = 3000;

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
    // Ends the processes and waits, a second or two at most, until they
    // are gone: the newer ps2client must find the console's message port
    // free.
    virtual void EndAndWait(std::span<void* const> processes) = 0;
    virtual bool Running(void* process) = 0;

protected:
    ~Platform() = default;
};

class Watchlist {
public:
    // Run went down: the table noted now, so that the click need not read
    // it between the release and the start.
    void Pressed(Platform& platform);

    // Run's click, once the launch is checked, in its order: the earlier
    // ps2clients for the console ended and gone (the console talks to the
    // newest, and only one can hear its messages; a word held about it
    // goes too: the player is trying it again); the table noted, unless a
    // fresh press did, before the start, so that the new one's own
    // connection is never taken for an older one; the start; the watch.
    // start() returns what it started: .process, null where it failed, and
    // .id, the process id. That is returned.
    template <class Start>
    auto Run(Platform& platform, const net::Ipv4& console, Start start) {
        const std::vector<void*> older = TakeFor(console);
        if (!older.empty()) platform.EndAndWait(older);
        std::optional<std::vector<TcpRow>> before = TakeNote(platform);
        auto started = start();
        if (started.process) Add(started.process, std::uint32_t(started.id), console, platform.NowMs(), before);
        return started;
    }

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

    // The parts of Run, for the stories.
    void Add(void* process, std::uint32_t pid, const net::Ipv4& console, std::uint64_t startedMs,
             std::optional<std::span<const TcpRow>> before);
    std::vector<void*> TakeFor(const net::Ipv4& console);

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
    std::optional<std::vector<TcpRow>> TakeNote(Platform& platform);

    std::vector<Entry> entries_;
    struct Note {
        std::uint64_t atMs;
        std::optional<std::vector<TcpRow>> table;
    };
    std::optional<Note> note_;  // taken when Run went down
};

}  // namespace watch
