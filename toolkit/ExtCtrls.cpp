#include "ExtCtrls.h"

namespace tk {

TTimer::~TTimer() { SetEnabled(false); }

Error TTimer::Load(const TComponentDesc& desc) {
    if (desc.interval) Interval = desc.interval;
    OnTimer = desc.onTimer;
    return TComponent::Load(desc);
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    const HWND owner = Owner.Handle();  // gone already: its timers went with it
    if (enabled && !(owner && SetTimer(owner, Id(), Interval, nullptr))) return;
    if (!enabled && owner) KillTimer(owner, Id());
    enabled_ = enabled;
}

void TTimer::SetInterval(UINT interval) {
    if (interval == Interval) return;
    Interval = interval;
    // The same id: the system replaces the running timer.
    if (enabled_ && Owner.Handle()) SetTimer(Owner.Handle(), Id(), Interval, nullptr);
}

void TTimer::Timer(UINT_PTR id) {
    if (id == Id() && enabled_ && OnTimer) OnTimer(Owner, this);
}

}  // namespace tk
