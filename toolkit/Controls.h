// A control: a child window of its form, made in its place and font for the
// form's layout, and handling its own notifications. The kinds are in
// StdCtrls.h; the form that lays them out is in Forms.h.
#pragma once

#include "Classes.h"
#include "Error.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace tk {

// In 96-DPI units: the toolkit scales them for the window's DPI.
struct TBounds {
    int left, top, width, height;
};

class TControl : public TComponent {
public:
    using TComponent::TComponent;

    HWND Handle() const { return handle_; }
    std::string Text() const;
    void SetText(std::string_view text);
    int TabOrder() const { return tabOrder_; }  // -1: takes no focus
    // Its tooltip, where it shows one; null otherwise.
    const char* ShownHint() const { return shownHint_; }

    // Gives the control its font and moves it to its place for a new
    // layout. A control is made in its place; this follows a change.
    void Place(const TLayout& layout);
    // Notifications the form passes on to the control that sent them.
    virtual void Command(WORD /*code*/) {}
    virtual HBRUSH CtlColor(HDC /*dc*/) { return nullptr; }

protected:
    // What every control's description holds.
    struct TWindowDesc {
        const char* name;
        TBounds bounds;
        const char* text;
        int tabOrder;
        const char* shownHint;
    };
    // Made in its place and font for layout: moving each control after
    // making it would size every one twice.
    Error CreateHandle(const wchar_t* windowClass, DWORD style, DWORD exStyle, const TWindowDesc& desc,
                       const TLayout& layout);
    void SetFont(HFONT font);
    // The control's font for the layout: the form's, unless it has its own.
    virtual HFONT FontFor(const TLayout& layout);
    // Its rectangle in the form for the layout, its text in font: as
    // designed, scaled.
    virtual RECT BoundsFor(const TLayout& layout, HFONT font) const;
    const TBounds& DesignBounds() const { return bounds_; }
    // Its text as designed, which its size is measured by.
    const char* DesignText() const { return text_; }

private:
    HWND handle_ = nullptr;
    TBounds bounds_{};
    const char* text_ = "";
    int tabOrder_ = -1;
    const char* shownHint_ = nullptr;
};

}  // namespace tk
