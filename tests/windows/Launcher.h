// The real launcher in a process of its own: started, found, read, closed.
#pragma once

#include "Design.h"
#include "Pacing.h"

#include <string>

class Launcher {
public:
    // Started in cwd, or in its own folder when cwd is empty; waits for its
    // visible top-level window of that class.
    explicit Launcher(const std::wstring& exe, std::wstring cwd = L"", const std::wstring& windowClass = L"TForm1");
    ~Launcher();
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    HWND Window() const { return window_; }
    HANDLE Process() const { return process_.hProcess; }
    DWORD ProcessId() const { return process_.dwProcessId; }
    const std::wstring& Exe() const { return exe_; }
    // From process creation to the window shown and waiting for input.
    double StartupMs() const;
    bool Running() const;
    // A child by a point in the client area, or by where the design puts it.
    HWND ChildAt(POINT at) const;
    HWND Child(const design::Control& control) const { return ChildAt(control.Inside()); }
    HWND Button(const std::wstring& caption) const;
    HWND Focus() const;
    // A message box (any dialog) owned by the window, or null when none
    // shows up in time.
    HWND WaitMessageBox(DWORD timeoutMs = Paced(5000)) const;
    bool Close(DWORD timeoutMs = Paced(10000));

    HWND PathEdit() const { return Child(design::kPathField); }
    HWND AddressEdit() const { return Child(design::kAddressField); }

private:
    [[noreturn]] void Fail(const char* why);

    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
    std::wstring exe_;
    LARGE_INTEGER created_{}, ready_{};
};

// For a failure report: the box's message, or what dialog it is instead.
std::string Said(HWND box);
// Presses a box's OK button and waits until it is gone.
void Dismiss(HWND box);
