// The parts of the system's open dialog, current or older, by which the
// tests read and fill it. Header-only, for the in-process tests too.
#pragma once

#include "Inspect.h"

// The file-name box: an edit, inside a combo box where there is one.
inline HWND FileNameBox(HWND dialog) {
    for (int id : {0x47C /* cmb13 */, 0x480 /* edt1 */}) {
        HWND item = GetDlgItem(dialog, id);
        if (!item) continue;
        if (ClassOf(item) == L"Edit") return item;
        if (HWND edit = FindWindowExW(item, nullptr, L"Edit", nullptr)) return edit;
        if (HWND inner = FindWindowExW(item, nullptr, L"ComboBox", nullptr))
            if (HWND edit = FindWindowExW(inner, nullptr, L"Edit", nullptr)) return edit;
    }
    return nullptr;
}

// The current dialog hosts the shell's view in its explorer browser, beside
// a navigation pane; the older one holds the view itself.
inline HWND BrowserOf(HWND dialog) {
    return FindWindowExW(dialog, nullptr, L"ExplorerBrowserControl", nullptr);
}

// Whether it is the current one (the Common Item Dialog, with its
// navigation pane).
inline bool IsCurrentDialog(HWND dialog) {
    HWND browser = BrowserOf(dialog);
    return browser && FindWindowExW(browser, nullptr, L"NamespaceTreeControl", nullptr);
}

inline HWND FileList(HWND dialog) {
    HWND host = BrowserOf(dialog);
    HWND view = FindWindowExW(host ? host : dialog, nullptr, L"SHELLDLL_DefView", nullptr);
    return view ? FindWindowExW(view, nullptr, L"SysListView32", nullptr) : nullptr;
}

// The filter box's text.
inline std::wstring FilterOf(HWND dialog) { return TextOf(GetDlgItem(dialog, 0x470)); }
