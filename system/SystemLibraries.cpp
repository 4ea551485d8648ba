#include "SystemLibraries.h"

namespace sys {

FARPROC SystemProc(const wchar_t* dll, const char* name) {
    // One already loaded has run in this process already: taking it adds
    // nothing, and costs no search of the file system. Held, as a load is.
    HMODULE module = nullptr;
    if (GetModuleHandleExW(0, dll, &module)) return GetProcAddress(module, name);
    wchar_t path[MAX_PATH];
    UINT n = GetSystemDirectoryW(path, MAX_PATH);
    if (!n || n + 1 + lstrlenW(dll) >= MAX_PATH) return nullptr;
    path[n] = L'\\';
    lstrcpyW(path + n + 1, dll);
    module = LoadLibraryW(path);
    return module ? GetProcAddress(module, name) : nullptr;
}

void RestrictLibrarySearch() {
    // Windows 8 and later, and Windows 7 with its update; found at run time,
    // as the program runs on Windows 7 without it too.
    auto* setDefault = SystemFunction<BOOL WINAPI(DWORD)>(L"kernel32.dll", "SetDefaultDllDirectories");
    if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    SetDllDirectoryW(L"");  // at least not the current folder
}

}  // namespace sys
