// What the player is told in the launcher's boxes, built from what Run and
// the watch decided and what the system reported, all passed in.
// Portable: no platform header, so every branch is unit-tested natively.
// UTF-8; a number and its unit are joined by a no-break space.
#pragma once

#include "Asking.h"
#include "Judge.h"
#include "Plan.h"
#include "Watchlist.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// Why Run starts nothing; empty for a plan without a problem.
std::string Refusal(const launch::Plan& plan);

// Run's checks not done in seconds, naming what did not answer.
std::string TooSlow(const launch::Question& unanswered, unsigned seconds);

// ps2client could not be started, with the system's reason.
std::string NotStarted(std::string_view reason);

// A ps2client ended for not reaching its console; networks: the PC's, as
// read (nullopt where they could not be, and then nothing is said of them).
std::string NotReached(const watch::NotReached& ended, const std::optional<std::vector<watch::Network>>& networks);

}  // namespace ui
