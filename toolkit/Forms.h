// A small form toolkit over plain Win32: a window and its controls are made
// from a description held as data, and each control handles its own
// notifications. Text is UTF-8, as the form code expects. This file: the
// form, the application and what every component shares; the controls are
// in StdCtrls.h, the open dialog in Dialogs.h, the timer in ExtCtrls.h.
#pragma once

#include "Error.h"

#include <windows.h>

#include <memory>
#include <span>
#include <type_traits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tk {

class TObject {
public:
    virtual ~TObject() = default;
};

class TForm;
class TComponent;
struct MessageFont;

// Handlers bound by the description: each calls a method of the form.
using TNotifyEvent = void (*)(TForm& form, TObject* sender);
using TDropFilesEvent = void (*)(TForm& form, TObject* sender, const std::vector<std::string>& fileNames);

// What closing a form does: caFree destroys it, caHide only hides it, so
// that its work can go on unseen.
enum class TCloseAction : unsigned char { caNone, caHide, caFree };
using TCloseEvent = void (*)(TForm& form, TObject* sender, TCloseAction& action);

enum class TAlignment : unsigned char { taLeftJustify, taCenter };

struct TFontDesc {
    const char* name;
    int height;  // negative: character height in pixels
    BYTE charset;
    COLORREF color;
    BYTE pitch;
    BYTE quality;
};

// In 96-DPI units: the toolkit scales them for the window's DPI.
struct TBounds {
    int left, top, width, height;
};

// One stored component; what a class does not use it leaves alone.
struct TComponentDesc {
    const char* name;
    TComponent* (*create)(TForm& owner);  // makes the object and sets the form's field
    TBounds bounds{};
    const char* text = "";  // Text, Caption, or a dialog's Filter
    const char* hint = "";
    bool showHint = false;
    int tabOrder = -1;  // -1: takes no focus
    TAlignment alignment = TAlignment::taLeftJustify;
    bool wordWrap = false;
    const TFontDesc* font = nullptr;  // nullptr: the form's font
    // A label's field: screen readers name the field by the label placed
    // just before it in z-order.
    const char* focusControl = nullptr;
    TNotifyEvent onClick = nullptr;
    // A button's: it went down, by the mouse or Space, a moment before its
    // click (which comes at the release, and may not come).
    TNotifyEvent onPress = nullptr;
    TNotifyEvent onTimer = nullptr;
    unsigned interval = 0;  // a timer's, in milliseconds
};

struct TFormDesc {
    const char* className;
    const char* caption;
    TBounds bounds;  // screen position in pixels, client size in 96-DPI units
    std::span<const TComponentDesc> components;
    TDropFilesEvent onDropFiles = nullptr;  // set: files may be dropped on the form
    TCloseEvent onClose = nullptr;          // unset: closing destroys it
};

class TComponent : public TObject {
public:
    explicit TComponent(TForm& owner) : Owner(owner) {}
    // Takes its settings from the description and, for a control, makes its
    // window; why it could not, if it could not.
    virtual Error Load(const TComponentDesc& desc) {
        Name = desc.name;
        return {};
    }
    // A WM_TIMER of the form's, for the component that set it.
    virtual void Timer(UINT_PTR /*id*/) {}

    TForm& Owner;
    std::string Name;
};

class TControl : public TComponent {
public:
    using TComponent::TComponent;

    HWND Handle() const { return handle_; }
    const TComponentDesc& Desc() const { return *desc_; }
    std::string Text() const;
    void SetText(std::string_view text);

    // Gives the control its font and moves it to its place for layoutDpi:
    // the display's DPI times the user's text size where that is above the
    // design's. A control is made in its place; this follows a change.
    void Place(UINT layoutDpi);
    // Notifications the form passes on to the control that sent them.
    virtual void Command(WORD /*code*/) {}
    virtual HBRUSH CtlColor(HDC /*dc*/) { return nullptr; }

protected:
    Error CreateHandle(const wchar_t* windowClass, DWORD style, DWORD exStyle,
                       const TComponentDesc& desc);
    void SetFont(HFONT font);
    // The control's font for layoutDpi: the form's, unless it has its own.
    virtual HFONT FontFor(UINT layoutDpi);
    // Its rectangle in the form for layoutDpi, its text in font: as
    // designed, scaled.
    virtual RECT BoundsFor(UINT layoutDpi, HFONT font) const;

private:
    HWND handle_ = nullptr;
    const TComponentDesc* desc_ = nullptr;
};

// What a thread hands back to the form's thread (Aside.h): the form takes
// Answer() from its message loop, then lets it go.
class TAnswer {
public:
    virtual void Answer() = 0;
    virtual void Release() = 0;

protected:
    ~TAnswer() = default;
};

class TForm : public TObject {
public:
    explicit TForm(const TFormDesc& desc) : desc_(desc) {}
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    // Makes the window and its components from the description.
    Error CreateWnd();
    HWND Handle() const { return handle_; }
    HFONT Font() const { return font_; }
    // Where the controls measure their text: the screen's, as the window's
    // own would, without asking the window for one each time.
    HDC MeasuringDc() const { return measuring_; }
    UINT Dpi() const { return dpi_; }
    int TextPercent() const { return textPercent_; }
    // The DPI the controls are laid out for: the display's, times the
    // user's text size.
    UINT LayoutDpi() const { return UINT(MulDiv(int(dpi_), textPercent_, 100)); }
    void AddHint(const TControl& control, std::string_view hint);
    // A message box titled like the window: owned by it while it is
    // shown; while it is hidden, on its own and above every window, since
    // the user may be in another program by then.
    int ShowMessage(std::string_view text, UINT flags) const;
    // As the user's close does: the close event decides.
    void Close() const { SendMessageW(handle_, WM_CLOSE, 0, 0); }
    // From any thread: answer to be taken on the form's, as its next
    // message; false where the window is gone (answer is then the
    // caller's still). One posted but not taken when the window goes is
    // let go unanswered.
    static bool PostAnswer(HWND form, TAnswer* answer);

    template <class T>
    T* Own(std::unique_ptr<T> component) {
        T* raw = component.get();
        if constexpr (std::is_base_of_v<TControl, T>) controls_.push_back(raw);
        components_.push_back(std::move(component));
        return raw;
    }

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
    void OnActivate(WPARAM wp);
    bool OnClose();
    void OnCommand(HWND from, WORD code);
    void OnDropFiles(WPARAM drop);
    void OnTimer(UINT_PTR id);
    void DropAnswers(HWND gone);
    void OnDpiChanged(WPARAM wp, LPARAM lp);
    void OnSettingChange();
    LRESULT OnCtlColorStatic(HDC dc, HWND from);
    void LayOut(UINT displayDpi, const RECT* suggested);
    void LayOut(UINT displayDpi, const MessageFont& message, const RECT* suggested);
    HFONT UseFont(UINT displayDpi, const MessageFont& message);
    void Frame(const RECT* suggested);
    RECT FrameFor(HMONITOR monitor, POINT corner) const;
    void LoadIcons();
    TControl* ControlOf(HWND child) const;

    static constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
    // WS_EX_ACCEPTFILES besides, where files may be dropped: it does not
    // change the frame.
    static constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;

    const TFormDesc& desc_;
    HWND handle_ = nullptr;
    HWND tooltip_ = nullptr;
    HWND lastFocus_ = nullptr;
    UINT dpi_ = 0;
    int textPercent_ = 100;  // the user's text size, of the design's
    HFONT font_ = nullptr;
    HDC measuring_ = nullptr;
    HICON iconBig_ = nullptr, iconSmall_ = nullptr;  // for dpi_
    std::vector<std::unique_ptr<TComponent>> components_;
    std::vector<TControl*> controls_;  // the components that are windows
};

class TApplication {
public:
    // The common controls. Library search and DPI awareness are the
    // program's to settle first (SystemLibraries.h, Dpi.h); each form takes
    // the application icon "MAINICON" itself, at the sizes for its DPI.
    void Initialize();
    // The first form created is the main form: closing it ends Run. The
    // forms themselves stay until the program's end.
    template <class F>
    Error CreateForm(F*& ref) {
        auto form = std::make_unique<F>();
        if (Error error = form->CreateWnd()) return error;
        ref = form.get();
        forms_.push_back(std::move(form));
        return {};
    }
    void Run();
    // The first form created; null before there is one.
    const TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }
    // The one report of failures: a message box owned by the main form (if
    // there is one yet); the loop goes on.
    void ShowError(const Error& error) const;

    // When set, called instead of showing the message box.
    void (*OnError)(const std::string& message) = nullptr;

private:
    void Dispatch(MSG& msg);

    std::vector<std::unique_ptr<TForm>> forms_;
};

extern TApplication Application;

// Binding helpers for descriptions: Create<&TForm1::edPath> makes a TEdit
// and stores it in the field; Handler<&TForm1::btnRunClick> calls the method.
template <class>
struct MemberOf;
template <class C, class T>
struct MemberOf<T* C::*> {
    using Owner = C;
    using Type = T;
};
template <class C, class... Args>
struct MemberOf<void (C::*)(TObject*, Args...)> {
    using Owner = C;
};

template <auto Field>
TComponent* Create(TForm& form) {
    using M = MemberOf<decltype(Field)>;
    auto* component = form.Own(std::make_unique<typename M::Type>(form));
    static_cast<typename M::Owner&>(form).*Field = component;
    return component;
}

template <auto Method, class... Args>
void Handler(TForm& form, TObject* sender, Args... args) {
    (static_cast<typename MemberOf<decltype(Method)>::Owner&>(form).*Method)(sender, args...);
}

}  // namespace tk
