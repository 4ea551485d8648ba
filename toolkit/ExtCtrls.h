// A timer: ticks on the form's thread, through its window, while enabled.
// It starts disabled, and costs nothing then.
#pragma once

#include "Classes.h"
#include "Error.h"

namespace tk {

class TTimer : public TComponent {
public:
    struct Desc {
        const char* name;
        TNotifyEvent onTimer = nullptr;
        unsigned interval = 1000;  // in milliseconds
    };
    using TComponent::TComponent;
    ~TTimer() override;
    Error Load(const Desc& desc, const TLayout& layout);
    void Timer(UINT_PTR id) override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Takes effect at once where enabled: the next tick is a whole interval away.
    void SetInterval(UINT interval);

    UINT Interval = 1000;
    TNotifyEvent OnTimer = nullptr;

private:
    UINT_PTR Id() const { return reinterpret_cast<UINT_PTR>(this); }
    HWND owner_ = nullptr;  // the form's window, which its ticks come through
    bool enabled_ = false;
};

}  // namespace tk
