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
    void Command(WORD code) override;

    TNotifyEvent OnClick = nullptr;
    TNotifyEvent OnPress = nullptr;

protected:
    // As designed; wider, keeping its right edge, where the caption would
    // not fit inside at the user's font and scale.
    RECT BoundsFor(UINT layoutDpi, HFONT font) const override;

private:
    static LRESULT CALLBACK Subclass(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self);
};

class TLabel : public TControl {
public:
    using TControl::TControl;
    ~TLabel() override;
    Error Load(const TComponentDesc& desc) override;
    HBRUSH CtlColor(HDC dc) override;
    HFONT OwnFont() const { return ownFont_; }

protected:
    HFONT FontFor(UINT layoutDpi) override;
    // As large as its text; a wrapping one keeps its width and grows down
    // until every line fits.
    RECT BoundsFor(UINT layoutDpi, HFONT font) const override;

private:
    HFONT ownFont_ = nullptr;  // its own font, if it has one, made for ownFontDpi_
    UINT ownFontDpi_ = 0;
    COLORREF color_ = CLR_INVALID;  // CLR_INVALID: the system's text colour
};

}  // namespace tk
