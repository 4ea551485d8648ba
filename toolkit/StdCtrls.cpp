#include "StdCtrls.h"

#include "Dpi.h"
#include "Text.h"

namespace tk {

namespace {

HFONT CreateFontFrom(const TFontDesc& desc, UINT dpi) {
    return CreateFontW(DpiScale(desc.height, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       desc.charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, desc.quality,
                       desc.pitch, Widen(desc.name).c_str());
}

}  // namespace

// ---- TEdit ----

Error TEdit::Load(const TComponentDesc& desc) {
    if (Error error = CreateHandle(L"EDIT", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, desc)) return error;
    SendMessageW(Handle(), EM_SETLIMITTEXT, 0, 0);  // as long as the system allows
    return {};
}

// ---- TButton ----

Error TButton::Load(const TComponentDesc& desc) {
    OnClick = desc.onClick;
    return CreateHandle(L"BUTTON", BS_PUSHBUTTON, 0, desc);
}

void TButton::ApplyDpi(UINT dpi) {
    TControl::ApplyDpi(dpi);
    RECT r;
    GetWindowRect(Handle(), &r);
    MapWindowPoints(nullptr, Owner.Handle(), reinterpret_cast<POINT*>(&r), 2);
    HDC dc = GetDC(Handle());
    HGDIOBJ old = SelectObject(dc, Owner.Font());
    RECT text{};
    std::wstring caption = Widen(Desc().text);
    DrawTextW(dc, caption.c_str(), int(caption.size()), &text, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(Handle(), dc);
    // The frame, two pixels at any scale, one of air inside it on each side,
    // scaled, and one more: centring rounds, and a glyph's ink may overhang
    // its cell by a pixel.
    const int needed = text.right + 2 * (2 + DpiScale(1, dpi)) + 1;
    if (needed > r.right - r.left)
        SetWindowPos(Handle(), nullptr, r.right - needed, r.top, needed, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

void TButton::Command(WORD code) {
    if (code == BN_CLICKED && OnClick) OnClick(Owner, this);
}

// ---- TLabel ----

TLabel::~TLabel() {
    if (ownFont_) DeleteObject(ownFont_);
}

Error TLabel::Load(const TComponentDesc& desc) {
    DWORD style = SS_NOPREFIX;
    if (desc.alignment == TAlignment::taCenter)
        style |= SS_CENTER;
    else
        style |= desc.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP;
    if (desc.font) color_ = desc.font->color;
    return CreateHandle(L"STATIC", style, 0, desc);
}

// A label is as large as its text in its font at dpi; a wrapping one keeps
// its width and grows down until every line fits.
void TLabel::ApplyDpi(UINT dpi) {
    const TComponentDesc& desc = Desc();
    HFONT font = desc.font ? CreateFontFrom(*desc.font, dpi) : Owner.Font();
    SetFont(font);
    if (desc.font) {  // the old one goes once the label no longer holds it
        if (ownFont_) DeleteObject(ownFont_);
        ownFont_ = font;
    }

    HDC dc = GetDC(Handle());
    HGDIOBJ old = SelectObject(dc, font);
    const int wrapWidth = DpiScale(desc.bounds.width, dpi);
    RECT r{0, 0, desc.wordWrap ? wrapWidth : 0, 0};
    UINT format = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS;
    if (desc.wordWrap) format |= DT_WORDBREAK;
    std::wstring text = Widen(desc.text);
    DrawTextW(dc, text.c_str(), int(text.size()), &r, format);
    SelectObject(dc, old);
    ReleaseDC(Handle(), dc);
    SetWindowPos(Handle(), nullptr, DpiScale(desc.bounds.left, dpi), DpiScale(desc.bounds.top, dpi),
                 desc.wordWrap ? wrapWidth : int(r.right), r.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

HBRUSH TLabel::CtlColor(HDC dc) {
    SetTextColor(dc, color_ == CLR_INVALID ? GetSysColor(COLOR_WINDOWTEXT) : color_);
    SetBkMode(dc, TRANSPARENT);
    return GetSysColorBrush(COLOR_BTNFACE);
}

}  // namespace tk
