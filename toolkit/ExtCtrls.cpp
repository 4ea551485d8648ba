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
    // The form's window may be gone already, and its timers with it.
    if (HWND owner = Owner.Handle()) {
        if (enabled && !SetTimer(owner, Id(), Interval, nullptr)) return;
        if (!enabled) KillTimer(owner, Id());
    } else if (enabled) {
        return;
    }
    enabled_ = enabled;
}

void TTimer::Timer(UINT_PTR id) {
    if (id == Id() && enabled_ && OnTimer) OnTimer(Owner, this);
}

}  // namespace tk
