// The launcher's Open dialog, driven as a user would.
#pragma once

#include "OpenDialogParts.h"

class Launcher;

// Presses Open and returns the dialog once it shows its file list; null if
// none appears.
HWND OpenDialog(Launcher& app);
void Press(HWND dialog, int button);
// Enters name (or keeps what is offered, when empty) and presses OK.
void Enter(HWND dialog, const std::wstring& name);
// The same, and waits for the dialog to close; false if it stays open.
bool Confirm(HWND dialog, const std::wstring& name);

// Puts path into the launcher's path field, chosen in the Open dialog or
// typed; false (saying why on the error output) if the field never showed it.
[[nodiscard]] bool Choose(Launcher& app, const std::wstring& path, bool byOpen);
