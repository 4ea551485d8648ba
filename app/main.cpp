// Start-up: the application, its one window, and the message loop.
#include "Forms.h"
#include "Unit1.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    tk::Application.Initialize();
    if (tk::Error error = tk::Application.CreateForm(Form1)) {
        tk::Application.ShowError(error);
        return 1;
    }
    tk::Application.Run();
    return 0;
}
