/*
 * Works the launcher's file dialog from outside, through window messages. Choose opens it, passes
 * the path through Confirm, which enters the name and presses OK, and then waits for the
 * launcher's field to show it. Every wait has a time limit.
 */
#include "OpenDialog.h"

#include "Input.h"
#include "Launcher.h"

#include <cstdio>

HWND OpenDialog(Launcher& app) {
    Click(app.Button(design::kOpen));
    HWND dialog = app.WaitMessageBox(Paced(10000));  // any dialog the window owns
    // The dialog window can exist before its contents do, so it is handed out only once both the
    // name box and the list are there.
    if (dialog && !WaitUntil([&] { return FileNameBox(dialog) && FileList(dialog); })) return nullptr;
    return dialog;
}

void Press(HWND dialog, int button) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

void Enter(HWND dialog, const std::wstring& name) {
    HWND box = FileNameBox(dialog);
    if (box && !name.empty()) SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    Press(dialog, IDOK);
}

bool Confirm(HWND dialog, const std::wstring& name) {
    Enter(dialog, name);
    return WaitUntil([&] { return !IsWindow(dialog); });
}

bool Choose(Launcher& app, const std::wstring& path, bool byOpen) {
    if (!byOpen) return Type(app.PathEdit(), path);
    HWND dialog = OpenDialog(app);
    if (!dialog || !Confirm(dialog, path)) {
        fprintf(stderr, "Choose: the Open dialog %s\n", dialog ? "stayed open" : "did not show");
        return false;
    }
    if (WaitUntil([&] { return TextOf(app.PathEdit()) == path; })) return true;
    fprintf(stderr, "Choose: the field shows '%s'\n", Utf8(TextOf(app.PathEdit())).c_str());
    return false;
}
