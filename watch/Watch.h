// The ps2clients this launcher started, watched until they can serve no
// more: each is ended when it did not reach its console (it would wait
// forever) or when the console ended its session (it would spin forever).
// Every other process is left alone, and so are these once they serve the
// game's disc. Watchlist.h decides; this half reads what the system
// reports and starts and ends processes.
#pragma once

#include "Watchlist.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace watch {

// This PC's IPv4 networks, as its adapters hold them (loopback included);
// nullopt where they cannot be read.
std::optional<std::vector<Network>> PcNetworks();

// Ends the processes and waits, two seconds at most, until they are gone
// (the newer ps2client must find the console's message port free), then
// closes their handles. It may wait: Run asks it off the window's thread.
void EndAndWait(std::span<void* const> processes);

// The ps2clients this launcher started, watched on this system: the
// watch's platform (the clock, the table noted before a start, whether a
// process runs) and the looks.
class Ps2clients final : public Platform {
public:
    Ps2clients() = default;
    Ps2clients(const Ps2clients&) = delete;
    Ps2clients& operator=(const Ps2clients&) = delete;
    ~Ps2clients();

    Watchlist& List() { return list_; }
    // One look: ends and lets go what the watchlist says; the word to tell
    // the player now, if any. canTell: a box can be shown now.
    std::optional<NotReached> Look(bool canTell);

    std::uint32_t NextLookMs() const { return list_.NextLookMs(); }

    std::uint64_t NowMs() override;
    std::optional<std::vector<TcpRow>> NoteTable() override;
    bool Running(void* process) override;

private:
    Watchlist list_;
};

}  // namespace watch
