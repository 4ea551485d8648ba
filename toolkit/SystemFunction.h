// A function of a system DLL, found at run time: for DLLs the program
// loads only when first needed, and for functions newer than the oldest
// Windows it runs on. Null when the system has no such function.
#pragma once

#include <windows.h>

namespace tk {

template <class F>
F* SystemFunction(const wchar_t* dll, const char* name) {
    // From the system folder only, never from beside the program.
    wchar_t path[MAX_PATH];
    UINT n = GetSystemDirectoryW(path, MAX_PATH);
    if (!n || n + 1 + lstrlenW(dll) >= MAX_PATH) return nullptr;
    path[n] = L'\\';
    lstrcpyW(path + n + 1, dll);
    HMODULE module = LoadLibraryW(path);
    return module ? reinterpret_cast<F*>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace tk
