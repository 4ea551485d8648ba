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
#include <vector>

namespace watch {

// This PC's IPv4 networks, as its adapters hold them (loopback included);
// nullopt where they cannot be read.
std::optional<std::vector<Network>> PcNetworks();

class Children : Platform {
public:
    Children() = default;
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;
    ~Children();

    // Run went down: the table is noted now rather than at the click.
    void Pressed() { list_.Pressed(*this); }
    // Run's click: Watchlist::Run with this system. start() returns a
    // launch's Started: .process (the watch's to close), .id.
    template <class Start>
    auto Run(const net::Ipv4& console, Start start) {
        return list_.Run(*this, console, start);
    }
    // One look: ends and lets go what the watchlist says; the word to tell
    // the player now, if any. canTell: a box can be shown now.
    std::optional<NotReached> Look(bool canTell);

    std::uint32_t NextLookMs() const { return list_.NextLookMs(); }
    bool Waiting() const { return list_.Waiting(); }

private:
    std::uint64_t NowMs() override;
    std::optional<std::vector<TcpRow>> NoteTable() override;
    void EndAndWait(std::span<void* const> processes) override;
    bool Running(void* process) override;

    Watchlist list_;
};

}  // namespace watch
