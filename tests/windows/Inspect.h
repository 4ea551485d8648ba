// Reading windows from outside: text, class, place, focus. Header-only, so
// the in-process tests, built as lean as the launcher, share it.
#pragma once

#include <windows.h>

#include <string>

inline std::wstring TextOf(HWND window) {
    std::wstring text(size_t(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(size_t(SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

inline std::wstring ClassOf(HWND window) {
    wchar_t name[256];
    int n = GetClassNameW(window, name, 256);
    return std::wstring(name, n > 0 ? n : 0);
}

// Where a control is in its parent's client area.
inline RECT PlaceOf(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The focused window of a thread.
inline HWND FocusIn(DWORD thread) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(thread, &info);
    return info.hwndFocus;
}

// The message of a message box.
inline std::wstring MessageText(HWND box) { return TextOf(GetDlgItem(box, 0xFFFF)); }

// Text in another encoding: UTF-8 for reports, the ANSI code page as a C
// program sees it.
inline std::string Encoded(UINT codePage, const std::wstring& text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}
inline std::string Utf8(const std::wstring& text) { return Encoded(CP_UTF8, text); }
inline std::string Ansi(const std::wstring& text) { return Encoded(CP_ACP, text); }
