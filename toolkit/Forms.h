// The form, made with its components from a description held as data, and
// the application that runs it. Text is UTF-8, as the form code expects.
// The kinds of component are in StdCtrls.h (edit, button, label),
// ExtCtrls.h (timer) and Dialogs.h (open dialog); what controls share is in
// Controls.h, what every component is in Classes.h.
#pragma once

#include "Controls.h"
#include "Dialogs.h"
#include "Error.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tk {

struct MessageFont;

// What closing a form does: caFree destroys it, caHide only hides it, so
// that its work can go on unseen.
enum class TCloseAction : unsigned char { caNone, caHide, caFree };
using TCloseEvent = void (*)(TForm& form, TObject* sender, TCloseAction& action);
using TDropFilesEvent = void (*)(TForm& form, TObject* sender, const std::vector<std::string>& fileNames);

// One component of a form's description: its kind's own description, and
// how the form makes it and sets the form's field to it. Written
// Component<&TForm1::edPath>({...}): the braces take the field's kind's
// description, and the compiler refuses what that kind has not.
struct TComponentDesc {
    using Kind = std::variant<TEdit::Desc, TButton::Desc, TLabel::Desc, TTimer::Desc, TOpenDialog::Desc>;
    Error (*make)(TForm& form, const Kind& kind);
    Kind kind;
};

struct TFormDesc {
    const char* className;
    const char* caption;
    TBounds bounds;  // screen position in pixels, client size in 96-DPI units
    std::span<const TComponentDesc> components;
    TDropFilesEvent onDropFiles = nullptr;  // set: files may be dropped on the form
    TCloseEvent onClose = nullptr;          // unset: closing destroys it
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
    const char* Caption() const { return desc_.caption; }
    HFONT Font() const { return font_; }
    UINT Dpi() const { return dpi_; }
    int TextPercent() const { return textPercent_; }
    // The DPI the controls are laid out for: the display's, times the
    // user's text size.
    UINT LayoutDpi() const { return UINT(MulDiv(int(dpi_), textPercent_, 100)); }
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
    // What its controls are made and placed for now.
    TLayout Layout() const { return {handle_, LayoutDpi(), font_, measuring_}; }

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
    void AddHint(const TControl& control, const char* hint);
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
    // Where the controls measure their text: the screen's, as the window's
    // own would, without asking the window for one each time.
    HDC measuring_ = nullptr;
    HICON iconBig_ = nullptr, iconSmall_ = nullptr;  // for dpi_
    std::vector<std::unique_ptr<TComponent>> components_;
    std::vector<TControl*> controls_;  // the components that are windows
};

// Made once for each kind, not for each field.
template <class T>
Error MakeComponent(TForm& form, const TComponentDesc::Kind& kind, T*& field) {
    field = form.Own(std::make_unique<T>(form));
    return field->Load(std::get<typename T::Desc>(kind), form.Layout());
}

template <auto Field>
Error Make(TForm& form, const TComponentDesc::Kind& kind) {
    return MakeComponent(form, kind, static_cast<typename MemberOf<decltype(Field)>::Owner&>(form).*Field);
}

template <auto Field>
constexpr TComponentDesc Component(const typename MemberOf<decltype(Field)>::Type::Desc& desc) {
    return {Make<Field>, desc};
}

class TApplication {
public:
    // The common controls. Library search and DPI awareness are the
    // program's to settle first (SystemLibraries.h, Dpi.h); each form takes
    // the application icon "MAINICON" itself, at the sizes for its DPI.
    void Initialize();
    // The first form created is the main form: closing it ends Run, and
    // its caption is the program's title (the box telling why it could not
    // be made included). The forms themselves stay until the program's end.
    template <class F>
    Error CreateForm(F*& ref) {
        auto form = std::make_unique<F>();
        if (forms_.empty()) Title = form->Caption();
        if (Error error = form->CreateWnd()) return error;
        ref = form.get();
        forms_.push_back(std::move(form));
        return {};
    }
    void Run();
    // The first form created; null before there is one.
    const TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }
    // Every box the program shows: titled with the program's title unless
    // told otherwise; owned by the form it is over (the main form if none
    // is named) while that is shown; while it is hidden, or where there is
    // none, on its own and above every window, since the user may be in
    // another program by then.
    int ShowMessage(std::string_view text, UINT flags, const TForm* over = nullptr,
                    const char* title = nullptr) const;
    // The one report of failures: an error box over the main form; the
    // loop goes on.
    void ShowError(const Error& error) const;

    std::string Title;
    // When set, called instead of showing the error box.
    void (*OnError)(const std::string& message) = nullptr;

private:
    void Dispatch(MSG& msg);

    std::vector<std::unique_ptr<TForm>> forms_;
};

extern TApplication Application;

}  // namespace tk
