// A function of a system DLL, found at run time: for DLLs the program
// loads only when first needed, and for functions newer than the oldest
// Windows it runs on. Null when the system has no such function.
#pragma once

#include <windows.h>

namespace sys {

// From the system folder only, never from beside the program.
FARPROC SystemProc(const wchar_t* dll, const char* name);

// Libraries loaded from now on, and the ones they pull in, come from the
// system folder only: a DLL planted beside the program (say, among
// downloads) must never be the one loaded. Call first, before anything
// loads a library.
void RestrictLibrarySearch();

template <class F>
F* SystemFunction(const wchar_t* dll, const char* name) {
    return reinterpret_cast<F*>(reinterpret_cast<void*>(SystemProc(dll, name)));
}

}  // namespace sys
