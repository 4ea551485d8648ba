// The standard controls: edit, button, label.
#pragma once

#include "Forms.h"

namespace tk {

class TEdit : public TControl {
public:
    using TControl::TControl;
    Error Load(const TComponentDesc& desc) override;
};

class TButton : public TControl {
public:
    using TControl::TControl;
    Error Load(const TComponentDesc& desc) override;
    // As designed; wider, keeping its right edge, where the caption would
    // not fit inside at the user's font and scale.
    void Place(UINT layoutDpi) override;
    void Command(WORD code) override;

    TNotifyEvent OnClick = nullptr;
};

class TLabel : public TControl {
public:
    using TControl::TControl;
    ~TLabel() override;
    Error Load(const TComponentDesc& desc) override;
    void Place(UINT layoutDpi) override;
    HBRUSH CtlColor(HDC dc) override;
    HFONT OwnFont() const { return ownFont_; }

private:
    HFONT ownFont_ = nullptr;
    COLORREF color_ = CLR_INVALID;  // CLR_INVALID: the system's text colour
};

}  // namespace tk
