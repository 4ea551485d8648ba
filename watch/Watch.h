// The ps2clients this launcher started, watched until they can serve no
// more: each is ended when it did not reach its console by the deadline
// (it would wait forever) or when the console ended its session (it would
// spin forever). Every other process is left alone, and so are these once
// they serve the game's disc, the launcher closed or not. Watchlist.h
// decides; this half reads the system's table and ends processes.
#pragma once

#include "Watchlist.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace watch {

// This PC's IPv4 networks, as its adapters hold them (loopback included).
std::vector<Network> PcNetworks();

class Children {
public:
    Children() = default;
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;
    ~Children();

    // The TCP table as it is now (empty where it cannot be read): noted
    // before a ps2client starts, for Adopt.
    static std::vector<TcpRow> Before();
    // Watches a ps2client just started for that console; the process
    // handle is the watch's to close.
    void Adopt(HANDLE process, DWORD id, const net::Ipv4& console, std::span<const TcpRow> before);
    // Ends the one started earlier for that console, if it still runs.
    void EndFor(const net::Ipv4& console);
    // One look: ends and lets go what the watchlist says; the word to tell
    // the player now, if any. canTell: a box can be shown now.
    std::optional<NotReached> Look(bool canTell);

    std::uint32_t NextLookMs() const { return list_.NextLookMs(); }
    bool Waiting() const { return list_.Waiting(); }

private:
    Watchlist list_;
};

}  // namespace watch
