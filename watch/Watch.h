// The ps2clients this launcher started, watched until they can serve no
// more: each is ended when it did not reach its console by the deadline
// (it would wait forever) or when the console ended its session (it would
// spin forever). Every other process is left alone, and so are these at
// the launcher's end: they serve the game's disc.
#pragma once

#include "Judge.h"

#include <windows.h>

#include <optional>
#include <vector>

namespace watch {

// One that was ended without reaching its console: what the player is told.
struct NotReached {
    net::Ipv4 console;
    Verdict verdict;  // NobodyAnswered or Refused
};

// This PC's IPv4 networks, as its adapters hold them (loopback included).
std::vector<Network> PcNetworks();

class Children {
public:
    Children() = default;
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;
    ~Children();

    // Watches a ps2client just started for that console; the process
    // handle is the watch's to close.
    void Adopt(HANDLE process, DWORD id, const net::Ipv4& console);
    // Ends the one started earlier for that console, if it still runs: the
    // console talks to the newest, and only one can hear its messages.
    void EndFor(const net::Ipv4& console);
    // One look at the system's TCP table: ends those whose session is
    // over, forgets those that ended on their own, and where the player
    // can be told, ends and returns the first that did not reach its
    // console. The others wait for a later look: the player is told of
    // one at a time.
    std::optional<NotReached> Look(bool tell);
    bool Empty() const { return children_.empty(); }

private:
    struct Child {
        HANDLE process;
        ULONGLONG started;
        Judge judge;
    };
    // Lets one go, ending it first where asked; the next one.
    std::vector<Child>::iterator Forget(std::vector<Child>::iterator child, bool end);

    std::vector<Child> children_;
};

}  // namespace watch
