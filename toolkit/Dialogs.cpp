#include "Dialogs.h"

#include "SystemLibraries.h"
#include "Text.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

namespace tk {

Error TOpenDialog::Load(const TComponentDesc& desc) {
    Filter = desc.text;
    return TComponent::Load(desc);
}

namespace {

// "label|pattern|label|pattern..." as the dialog wants it: NUL-separated
// pairs, NUL-terminated. A label without a pattern lists every file.
std::wstring DialogFilter(std::string_view filter) {
    std::vector<std::string_view> parts = Split(filter, '|');
    if (parts.size() % 2) parts.emplace_back();
    std::wstring out;
    for (size_t i = 0; i < parts.size(); i += 2) {
        out += Widen(parts[i]) + L'\0';
        out += (parts[i + 1].empty() ? std::wstring(L"*.*") : Widen(parts[i + 1])) + L'\0';
    }
    return out + L'\0';
}

// Puts the file list in detail view, in every folder the user opens.
UINT_PTR CALLBACK DetailViewHook(HWND child, UINT msg, WPARAM, LPARAM lp) {
    if (msg != WM_NOTIFY) return 0;
    UINT code = reinterpret_cast<const NMHDR*>(lp)->code;
    if (code == CDN_INITDONE || code == CDN_FOLDERCHANGE)
        if (HWND view = FindWindowExW(GetParent(child), nullptr, L"SHELLDLL_DefView", nullptr))
            SendMessageW(view, WM_COMMAND, 0x702C /* the shell view's "Details" command */, 0);
    return 0;
}

}  // namespace

Error TOpenDialog::Execute(bool& confirmed) {
    confirmed = false;
    // Room for the longest path the system allows.
    std::vector<wchar_t> file(32768, L'\0');
    std::wstring last = Widen(FileName), folder;
    size_t slash = last.find_last_of(L"\\/");
    if (slash != std::wstring::npos) {
        folder = last.substr(0, slash + 1);
        last.erase(0, slash + 1);
    }
    last.copy(file.data(), std::min(last.size(), file.size() - 1));

    std::wstring filter = DialogFilter(Filter), title = Widen(Title);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = Owner.Handle();
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = DWORD(file.size());
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrTitle = title.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_ENABLEHOOK;
    ofn.lpfnHook = DetailViewHook;
    // The open dialog and file dropping are used now and then; loading their
    // DLLs at start-up cost the launcher about a quarter of its working set.
    static auto* getOpenFileName = SystemFunction<decltype(GetOpenFileNameW)>(L"comdlg32.dll", "GetOpenFileNameW");
    static auto* extendedError = SystemFunction<decltype(CommDlgExtendedError)>(L"comdlg32.dll", "CommDlgExtendedError");
    if (!getOpenFileName || !extendedError) return Error("Не удалось загрузить окно выбора файла.");
    if (!getOpenFileName(&ofn)) {
        if (DWORD error = extendedError())
            return Error("Не удалось открыть окно выбора файла (ошибка " + Decimal(error) + ").");
        return {};  // cancelled
    }
    FileName = Narrow(file.data());
    confirmed = true;
    return {};
}

}  // namespace tk
