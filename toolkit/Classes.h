// What every part of a form is: an object, and a component its form owns,
// named as the form's description names it. The description binds each
// event to a method of the form (Handler).
#pragma once

#include <windows.h>

#include <string>

namespace tk {

class TObject {
public:
    virtual ~TObject() = default;
};

class TForm;

// An event bound by the description: it calls a method of the form.
using TNotifyEvent = void (*)(TForm& form, TObject* sender);

// What a component is made for: its form's window; for a control, also the
// DPI of the layout (the display's times the user's text size), the form's
// font, and where text is measured.
struct TLayout {
    HWND parent;
    UINT dpi;
    HFONT font;
    HDC measuring;
};

class TComponent : public TObject {
public:
    explicit TComponent(TForm& owner) : Owner(owner) {}
    // A WM_TIMER of the form's, for the component that set it.
    virtual void Timer(UINT_PTR /*id*/) {}

    TForm& Owner;
    std::string Name;
};

// Handler<&TForm1::btnRunClick> calls the form's method with the sender
// and whatever the event gives besides; the field half serves the form's
// Component<&TForm1::edPath> (Forms.h).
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

template <auto Method, class... Args>
void Handler(TForm& form, TObject* sender, Args... args) {
    (static_cast<typename MemberOf<decltype(Method)>::Owner&>(form).*Method)(sender, args...);
}

}  // namespace tk
