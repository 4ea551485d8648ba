/*
 * Creates a control's child window from its description and keeps the design values, so each new
 * layout is computed from them and not from pixels already scaled. CreateHandle and Place both
 * take the font and rectangle from the virtual FontFor and BoundsFor, so an override of either
 * serves both.
 */
#include "Controls.h"

#include "Dpi.h"
#include "Text.h"
#include "Utf16.h"

namespace tk {

using text::Decimal;
using text::Narrow;
using text::Widen;

namespace {

constexpr int kFirstControlId = 100;  // clear of IDOK and IDCANCEL

}  // namespace

std::string TControl::Text() const {
    std::wstring text(GetWindowTextLengthW(handle_), L'\0');
    // The reported length can exceed what is copied, so the string is cut to the count returned;
    // the + 1 counts the terminator.
    if (!text.empty()) text.resize(GetWindowTextW(handle_, text.data(), int(text.size()) + 1));
    return Narrow(text);
}

void TControl::SetText(std::string_view text) { SetWindowTextW(handle_, Widen(text).c_str()); }

Error TControl::CreateHandle(const wchar_t* windowClass, DWORD style, DWORD exStyle, const TWindowDesc& desc,
                             const TLayout& layout) {
    // Stored before FontFor and BoundsFor run, since an override may read them. Text and hint are
    // kept as bare pointers, so their strings must outlive the control.
    Name = desc.name;
    bounds_ = desc.bounds;
    text_ = desc.text;
    tabOrder_ = desc.tabOrder;
    shownHint_ = desc.shownHint;
    if (tabOrder_ >= 0) style |= WS_TABSTOP;
    static int nextId = kFirstControlId;
    HFONT font = FontFor(layout);
    const RECT r = BoundsFor(layout, font);
    handle_ = CreateWindowExW(exStyle, windowClass, Widen(text_).c_str(), style | WS_CHILD | WS_VISIBLE, r.left,
                              r.top, r.right - r.left, r.bottom - r.top, layout.parent,
                              reinterpret_cast<HMENU>(INT_PTR(nextId++)), GetModuleHandleW(nullptr), nullptr);
    if (!handle_)
        return Error("Не удалось создать элемент окна " + Name + " (ошибка " + Decimal(GetLastError()) + ").");
    SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetFont(font);
    return {};
}

void TControl::SetFont(HFONT font) { SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE); }

HFONT TControl::FontFor(const TLayout& layout) { return layout.font; }

RECT TControl::BoundsFor(const TLayout& layout, HFONT /*font*/) const {
    const TBounds& b = bounds_;
    const int left = DpiScale(b.left, layout.dpi), top = DpiScale(b.top, layout.dpi);
    // Width and height are scaled on their own, so controls of equal design size stay equal
    // wherever they stand.
    return {left, top, left + DpiScale(b.width, layout.dpi), top + DpiScale(b.height, layout.dpi)};
}

void TControl::Place(const TLayout& layout) {
    HFONT font = FontFor(layout);
    SetFont(font);
    const RECT r = BoundsFor(layout, font);
    SetWindowPos(handle_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace tk
