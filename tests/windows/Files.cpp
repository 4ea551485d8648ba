/*
 * Reads and writes whole files in binary mode, so bytes pass unchanged, and builds the folders
 * they sit in one level at a time.
 */
#include "Files.h"

#include "Inspect.h"
#include "Pacing.h"

#include <cstdio>
#include <stdexcept>

std::string Slurp(const std::wstring& path) {
    std::string data;
    if (FILE* f = _wfopen(path.c_str(), L"rb")) {
        char chunk[65536];
        for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) data.append(chunk, n);
        fclose(f);
    }
    return data;
}

std::wstring MakeFile(const std::wstring& path, const std::string& content) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f) throw std::runtime_error("cannot write " + Utf8(path));
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
    return path;
}

// The result is ignored: an existing folder is fine, and a missing parent shows only when a later
// write throws.
void MakeFolder(const std::wstring& path) { CreateDirectoryW(path.c_str(), nullptr); }

std::wstring MakeImage(const std::wstring& path, const std::string& content) {
    MakeFolder(path.substr(0, path.find_last_of(L'\\')));
    return MakeFile(path, content);
}

std::wstring MakeShare(const std::wstring& server, const std::wstring& share) {
    std::wstring folder = L"Z:" + EnvOr(L"WINEPREFIX") + L"\\dosdevices\\unc";
    for (wchar_t& c : folder)
        if (c == L'/') c = L'\\';
    // Parents come first, as CreateDirectoryW makes one level only; the empty part makes unc
    // itself.
    for (const std::wstring& part : {std::wstring(), L"\\" + server, L"\\" + server + L"\\" + share})
        MakeFolder(folder + part);
    return folder + L"\\" + server + L"\\" + share;
}

void CopyTo(const std::wstring& from, const std::wstring& to) {
    // FALSE lets the copy replace an existing file.
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) throw std::runtime_error("cannot copy " + Utf8(from));
}
