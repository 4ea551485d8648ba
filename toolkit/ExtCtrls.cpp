#include "ExtCtrls.h"

namespace tk {

TTimer::~TTimer() { SetEnabled(false); }

Error TTimer::Load(const Desc& desc, const TLayout& layout) {
    Name = desc.name;
    Interval = desc.interval;
    OnTimer = desc.onTimer;
    owner_ = layout.parent;
    return {};
}

// Once the form's window is gone, so are its timers: none is set again.
void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    if (enabled && !SetTimer(owner_, Id(), Interval, nullptr)) return;
    if (!enabled) KillTimer(owner_, Id());
    enabled_ = enabled;
}

void TTimer::SetInterval(UINT interval) {
    if (interval == Interval) return;
    Interval = interval;
    // The same id: the system replaces the running timer.
    if (enabled_) SetTimer(owner_, Id(), Interval, nullptr);
}

void TTimer::Timer(UINT_PTR id) {
    if (id == Id() && enabled_ && OnTimer) OnTimer(Owner, this);
}

}  // namespace tk
