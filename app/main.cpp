// Start-up, top to bottom: what must come before anything else, then the
// application, its one window and the message loop, which ends with the
// window (closed, it stays hidden while a ps2client Run started still
// waits for its console).
#include "Dpi.h"
#include "Forms.h"
#include "Launch.h"
#include "SystemLibraries.h"
#include "Unit1.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before any library is loaded: none may come from beside the program.
    sys::RestrictLibrarySearch();
    // Before any window exists.
    tk::DeclareDpiAwareness();
    // Before any dialog can move the current folder: Run looks for
    // korvane.elf in the folder the program was started in.
    launch::ThisProgram();

    tk::Application.Initialize();
    if (tk::Error error = tk::Application.CreateForm(Form1)) {
        tk::Application.ShowError(error);
        return 1;
    }
    tk::Application.Run();
    return 0;
}
