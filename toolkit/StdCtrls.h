// The standard controls: edit, button, label; each with the description
// of just what it has.
#pragma once

#include "Controls.h"

namespace tk {

class TEdit : public TControl {
public:
    struct Desc {
        const char* name;
        TBounds bounds;
        const char* text = "";
        const char* hint = "";
        bool showHint = false;
        int tabOrder = -1;  // -1: takes no focus
    };
    using TControl::TControl;
    Error Load(const Desc& desc, const TLayout& layout);
};

class TButton : public TControl {
public:
    struct Desc {
        const char* name;
        TBounds bounds;
        const char* text = "";
        int tabOrder = -1;
        TNotifyEvent onClick = nullptr;
        // It went down, by the mouse or Space, a moment before its click
        // (which comes at the release, and may not come).
        TNotifyEvent onPress = nullptr;
    };
    using TControl::TControl;
    Error Load(const Desc& desc, const TLayout& layout);
    void Command(WORD code) override;

    TNotifyEvent OnClick = nullptr;
    TNotifyEvent OnPress = nullptr;

protected:
    // As designed; wider, keeping its right edge, where the caption would
    // not fit inside at the user's font and scale.
    RECT BoundsFor(const TLayout& layout, HFONT font) const override;

private:
    static LRESULT CALLBACK Subclass(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self);
};

enum class TAlignment : unsigned char { taLeftJustify, taCenter };

// A label's own font, scaled with the layout.
struct TFontDesc {
    const char* name;
    int height;  // negative: character height in pixels, at 96 DPI
    BYTE charset;
    COLORREF color;
    BYTE pitch;
    BYTE quality;
};

class TLabel : public TControl {
public:
    struct Desc {
        const char* name;
        TBounds bounds;  // its size follows its text (BoundsFor)
        const char* text = "";
        TAlignment alignment = TAlignment::taLeftJustify;
        bool wordWrap = false;
        const TFontDesc* font = nullptr;  // nullptr: the form's font
        // The field it names: screen readers name a field by the label
        // placed just before it in z-order.
        const char* focusControl = nullptr;
    };
    using TControl::TControl;
    ~TLabel() override;
    Error Load(const Desc& desc, const TLayout& layout);
    HBRUSH CtlColor(HDC dc) override;
    HFONT OwnFont() const { return ownFont_; }

protected:
    HFONT FontFor(const TLayout& layout) override;
    // As large as its text; a wrapping one keeps its width and grows down
    // until every line fits.
    RECT BoundsFor(const TLayout& layout, HFONT font) const override;

private:
    const TFontDesc* fontDesc_ = nullptr;
    bool wordWrap_ = false;
    HFONT ownFont_ = nullptr;  // its own font, if it has one, made for ownFontDpi_
    UINT ownFontDpi_ = 0;
    COLORREF color_ = CLR_INVALID;  // CLR_INVALID: the system's text colour
};

}  // namespace tk
