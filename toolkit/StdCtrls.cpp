#include "StdCtrls.h"

#include "Dpi.h"
#include "Utf16.h"

#include <commctrl.h>

#include <algorithm>

namespace tk {

using text::Widen;

namespace {

HFONT CreateFontFrom(const TFontDesc& desc, UINT dpi) {
    return CreateFontW(DpiScale(desc.height, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       desc.charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, desc.quality,
                       desc.pitch, Widen(desc.name).c_str());
}

// The room text takes in font: on one line, or broken into lines of
// wrapWidth when the format says so.
RECT TextRect(HDC dc, HFONT font, const char* utf8, UINT format, int wrapWidth = 0) {
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, wrapWidth, 0};
    std::wstring text = Widen(utf8);
    DrawTextW(dc, text.c_str(), int(text.size()), &r, format | DT_CALCRECT);
    SelectObject(dc, old);
    return r;
}

}  // namespace

// ---- TEdit ----

Error TEdit::Load(const Desc& desc, const TLayout& layout) {
    const TWindowDesc window{desc.name, desc.bounds, desc.text, desc.tabOrder, desc.showHint ? desc.hint : nullptr};
    if (Error error = CreateHandle(L"EDIT", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, window, layout)) return error;
    SendMessageW(Handle(), EM_SETLIMITTEXT, 0, 0);  // as long as the system allows
    return {};
}

// ---- TButton ----

Error TButton::Load(const Desc& desc, const TLayout& layout) {
    OnClick = desc.onClick;
    OnPress = desc.onPress;
    const TWindowDesc window{desc.name, desc.bounds, desc.text, desc.tabOrder, nullptr};
    if (Error error = CreateHandle(L"BUTTON", BS_PUSHBUTTON, 0, window, layout)) return error;
    if (OnPress) SetWindowSubclass(Handle(), Subclass, 0, reinterpret_cast<DWORD_PTR>(this));
    return {};
}

// The button pushes itself in with BM_SETSTATE, for the mouse and for
// Space alike; it does so again when the pointer comes back over it.
LRESULT CALLBACK TButton::Subclass(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self) {
    if (msg == BM_SETSTATE && wp && !(SendMessageW(hwnd, BM_GETSTATE, 0, 0) & BST_PUSHED)) {
        auto* button = reinterpret_cast<TButton*>(self);
        button->OnPress(button->Owner, button);
    } else if (msg == WM_NCDESTROY) {
        RemoveWindowSubclass(hwnd, Subclass, 0);
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
}

RECT TButton::BoundsFor(const TLayout& layout, HFONT font) const {
    const TBounds& b = DesignBounds();
    const UINT dpi = layout.dpi;
    RECT text = TextRect(layout.measuring, font, DesignText(), DT_SINGLELINE);
    // The frame, two pixels at any scale, one of air inside it on each side,
    // scaled, and one more: centring rounds, and a glyph's ink may overhang
    // its cell by a pixel.
    const int needed = text.right + 2 * (2 + DpiScale(1, dpi)) + 1;
    const int width = std::max(DpiScale(b.width, dpi), needed);
    const int right = DpiScale(b.left, dpi) + DpiScale(b.width, dpi);
    const int top = DpiScale(b.top, dpi);
    return {right - width, top, right, top + DpiScale(b.height, dpi)};
}

// A click that reaches it while its form is disabled under a box or dialog
// (posted by another program, say) does nothing: the form is busy.
void TButton::Command(WORD code) {
    if (code == BN_CLICKED && OnClick && IsWindowEnabled(GetParent(Handle()))) OnClick(Owner, this);
}

// ---- TLabel ----

TLabel::~TLabel() {
    if (ownFont_) DeleteObject(ownFont_);
}

Error TLabel::Load(const Desc& desc, const TLayout& layout) {
    DWORD style = SS_NOPREFIX;
    if (desc.alignment == TAlignment::taCenter)
        style |= SS_CENTER;
    else
        style |= desc.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP;
    fontDesc_ = desc.font;
    wordWrap_ = desc.wordWrap;
    if (desc.font) color_ = desc.font->color;
    return CreateHandle(L"STATIC", style, 0, {desc.name, desc.bounds, desc.text, -1, nullptr}, layout);
}

// Made once for each layout DPI. The one made for another DPI is freed
// here, before the label is handed the new one: nothing draws in between.
HFONT TLabel::FontFor(const TLayout& layout) {
    if (!fontDesc_) return layout.font;
    if (ownFont_ && ownFontDpi_ == layout.dpi) return ownFont_;
    if (ownFont_) DeleteObject(ownFont_);
    ownFont_ = CreateFontFrom(*fontDesc_, layout.dpi);
    ownFontDpi_ = layout.dpi;
    return ownFont_;
}

RECT TLabel::BoundsFor(const TLayout& layout, HFONT font) const {
    const TBounds& b = DesignBounds();
    const int wrapWidth = DpiScale(b.width, layout.dpi);
    const RECT r = TextRect(layout.measuring, font, DesignText(),
                            DT_NOPREFIX | DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0), wordWrap_ ? wrapWidth : 0);
    const int left = DpiScale(b.left, layout.dpi), top = DpiScale(b.top, layout.dpi);
    return {left, top, left + (wordWrap_ ? wrapWidth : int(r.right)), top + int(r.bottom)};
}

HBRUSH TLabel::CtlColor(HDC dc) {
    SetTextColor(dc, color_ == CLR_INVALID ? GetSysColor(COLOR_WINDOWTEXT) : color_);
    SetBkMode(dc, TRANSPARENT);
    return GetSysColorBrush(COLOR_BTNFACE);
}

}  // namespace tk
