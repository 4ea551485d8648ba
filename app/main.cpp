// Start-up: the application, its one window, and the message loop.
#include "Forms.h"
#include "Unit1.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    try {
        tk::Application.Initialize();
        tk::Application.CreateForm(Form1);
        tk::Application.Run();
    } catch (...) {
        tk::Application.HandleException(nullptr);
        return 1;
    }
    return 0;
}
