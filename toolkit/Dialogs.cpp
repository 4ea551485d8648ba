#include "Dialogs.h"

#include "SystemLibraries.h"
#include "Text.h"
#include "Utf16.h"

#include <commdlg.h>
#include <shobjidl.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace tk {

using sys::SystemFunction;
using text::Decimal;
using text::Narrow;
using text::Widen;

Error TOpenDialog::Load(const Desc& desc, const TLayout& layout) {
    Name = desc.name;
    Filter = desc.filter;
    owner_ = layout.parent;
    return {};
}

namespace {

// What either dialog is asked: where to start and what to list.
struct Request {
    HWND owner = nullptr;
    std::wstring title, folder, name;
    std::wstring typeLabel, typePattern;  // the one type listed
};

enum class Outcome { Chosen, Cancelled, Unavailable };

std::string Hex(unsigned long code) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) hex += digits[(code >> shift) & 15];
    return hex;
}

Error CannotOpen(const std::string& code) {
    return Error("Не удалось открыть окно выбора файла (ошибка " + code + ").");
}

// ---- The current dialog (Windows Vista and later): the Common Item Dialog.

// COM and the shell, loaded at the first Open from the system folder.
struct Com {
    decltype(&CoInitializeEx) initialize;
    decltype(&CoCreateInstance) create;
    decltype(&CoTaskMemFree) free;
    decltype(&SHCreateItemFromParsingName) itemFromPath;
};

const Com* LoadCom() {
    static const Com com{
        SystemFunction<decltype(CoInitializeEx)>(L"ole32.dll", "CoInitializeEx"),
        SystemFunction<decltype(CoCreateInstance)>(L"ole32.dll", "CoCreateInstance"),
        SystemFunction<decltype(CoTaskMemFree)>(L"ole32.dll", "CoTaskMemFree"),
        SystemFunction<decltype(SHCreateItemFromParsingName)>(L"shell32.dll",
                                                              "SHCreateItemFromParsingName"),
    };
    return com.initialize && com.create && com.free && com.itemFromPath ? &com : nullptr;
}

// Releases a COM pointer when it goes out of scope.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (p_) p_->Release();
    }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    void** out() { return reinterpret_cast<void**>(&p_); }
    T** put() { return &p_; }

private:
    T* p_ = nullptr;
};

// The view's service ids: where the dialog answers for its file list.
constexpr GUID kSidFolderView = {0xcde725b0, 0xccc9, 0x4519, {0x91, 0x7e, 0x32, 0x5d, 0x72, 0xfa, 0xb4, 0xce}};
constexpr GUID kSidTopLevelBrowser = {0x4c96be40, 0x915c, 0x11cf, {0x99, 0xd3, 0x00, 0xaa, 0x00, 0x4a, 0xe8, 0x37}};

// The folder view of the dialog's file list: asked for directly, or through
// the browser that hosts it where the dialog answers only for that.
void ShowDetails(IFileDialog* dialog) {
    Ref<IServiceProvider> services;
    if (FAILED(dialog->QueryInterface(__uuidof(IServiceProvider), services.out()))) return;
    Ref<IFolderView> view;
    if (FAILED(services->QueryService(kSidFolderView, __uuidof(IFolderView), view.out()))) {
        Ref<IShellBrowser> browser;
        Ref<IShellView> shellView;
        if (FAILED(services->QueryService(kSidTopLevelBrowser, __uuidof(IShellBrowser), browser.out())) ||
            FAILED(browser->QueryActiveShellView(shellView.put())) ||
            FAILED(shellView->QueryInterface(__uuidof(IFolderView), view.out())))
            return;
    }
    view->SetCurrentViewMode(FVM_DETAILS);
}

class DetailViewEvents final : public IFileDialogEvents {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid != __uuidof(IUnknown) && iid != __uuidof(IFileDialogEvents)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<IFileDialogEvents*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return ULONG(left);
    }

    HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog* dialog) override {
        ShowDetails(dialog);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem*,
                                               FDE_SHAREVIOLATION_RESPONSE*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) override {
        return S_OK;
    }

private:
    ~DetailViewEvents() = default;  // only the last Release ends it
    LONG references_ = 1;
};

// Unavailable where it cannot be made: no COM, a thread already in the
// multithreaded apartment (the dialog needs a single-threaded one), or a
// system without the class.
Outcome ShowItemDialog(const Request& request, std::wstring& chosen, Error& error) {
    const Com* com = LoadCom();
    if (!com) return Outcome::Unavailable;
    // Once per thread; never undone, as the program's one thread ends with it.
    static const HRESULT apartment =
        com->initialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (FAILED(apartment)) return Outcome::Unavailable;
    Ref<IFileOpenDialog> dialog;
    if (FAILED(com->create(__uuidof(FileOpenDialog), nullptr, CLSCTX_INPROC_SERVER,
                           __uuidof(IFileOpenDialog), dialog.out())))
        return Outcome::Unavailable;

    // A typed name is taken as it is: neither the file nor its folder need exist.
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    options &= ~(FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST | FOS_ALLOWMULTISELECT);
    dialog->SetOptions(options | FOS_FORCEFILESYSTEM);
    dialog->SetTitle(request.title.c_str());
    const COMDLG_FILTERSPEC type{request.typeLabel.c_str(), request.typePattern.c_str()};
    dialog->SetFileTypes(1, &type);
    dialog->SetFileTypeIndex(1);
    if (!request.folder.empty()) {
        Ref<IShellItem> folder;
        if (SUCCEEDED(com->itemFromPath(request.folder.c_str(), nullptr, __uuidof(IShellItem), folder.out())))
            dialog->SetFolder(folder.get());
    }
    if (!request.name.empty()) dialog->SetFileName(request.name.c_str());

    Ref<IFileDialogEvents> events;
    *events.put() = NewDetailViewEvents();
    DWORD cookie = 0;
    bool advised = SUCCEEDED(dialog->Advise(events.get(), &cookie));
    HRESULT shown = dialog->Show(request.owner);
    if (advised) dialog->Unadvise(cookie);
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return Outcome::Cancelled;

    Ref<IShellItem> result;
    wchar_t* path = nullptr;
    HRESULT hr = shown;
    if (SUCCEEDED(hr)) hr = dialog->GetResult(result.put());
    if (SUCCEEDED(hr)) hr = result->GetDisplayName(SIGDN_FILESYSPATH, &path);
    if (FAILED(hr)) {
        error = CannotOpen(Hex(unsigned(hr)));
        return Outcome::Cancelled;
    }
    chosen = path;
    com->free(path);
    return Outcome::Chosen;
}

// ---- The older dialog, where the current one cannot be made.

// Puts the file list in detail view, in every folder the user opens.
UINT_PTR CALLBACK DetailViewHook(HWND child, UINT msg, WPARAM, LPARAM lp) {
    if (msg != WM_NOTIFY) return 0;
    UINT code = reinterpret_cast<const NMHDR*>(lp)->code;
    if (code == CDN_INITDONE || code == CDN_FOLDERCHANGE)
        if (HWND view = FindWindowExW(GetParent(child), nullptr, L"SHELLDLL_DefView", nullptr))
            SendMessageW(view, WM_COMMAND, 0x702C /* the shell view's "Details" command */, 0);
    return 0;
}

Outcome ShowClassicDialog(const Request& request, std::wstring& chosen, Error& error) {
    // NUL-separated pairs, NUL-terminated.
    const std::wstring filter = request.typeLabel + L'\0' + request.typePattern + L'\0' + L'\0';
    // Room for the longest path the system allows.
    std::vector<wchar_t> file(32768, L'\0');
    request.name.copy(file.data(), std::min(request.name.size(), file.size() - 1));

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = request.owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = DWORD(file.size());
    ofn.lpstrInitialDir = request.folder.empty() ? nullptr : request.folder.c_str();
    ofn.lpstrTitle = request.title.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_ENABLEHOOK;
    ofn.lpfnHook = DetailViewHook;
    static auto* getOpenFileName = SystemFunction<decltype(GetOpenFileNameW)>(L"comdlg32.dll", "GetOpenFileNameW");
    static auto* extendedError = SystemFunction<decltype(CommDlgExtendedError)>(L"comdlg32.dll", "CommDlgExtendedError");
    if (!getOpenFileName || !extendedError) {
        error = Error("Не удалось загрузить окно выбора файла.");
        return Outcome::Cancelled;
    }
    if (!getOpenFileName(&ofn)) {
        if (DWORD code = extendedError()) error = CannotOpen(Decimal(code));
        return Outcome::Cancelled;
    }
    chosen = file.data();
    return Outcome::Chosen;
}

}  // namespace

IFileDialogEvents* NewDetailViewEvents() { return new DetailViewEvents; }

Error TOpenDialog::Execute(bool& confirmed) {
    confirmed = false;
    // The dialog and its libraries load at the first Open, not at start-up:
    // they would cost the launcher about a quarter of its working set.
    Request request;
    request.owner = owner_;
    request.title = Widen(Title);
    std::wstring last = Widen(FileName);
    size_t slash = last.find_last_of(L"\\/");
    if (slash != std::wstring::npos) request.folder = last.substr(0, slash + 1);
    request.name = last.substr(slash == std::wstring::npos ? 0 : slash + 1);
    request.typeLabel = Widen(Filter.label);
    request.typePattern = *Filter.pattern ? Widen(Filter.pattern) : L"*.*";

    std::wstring chosen;
    Error error;
    Outcome outcome = ShowItemDialog(request, chosen, error);
    if (outcome == Outcome::Unavailable) outcome = ShowClassicDialog(request, chosen, error);
    if (error) return error;
    if (outcome == Outcome::Chosen) {
        FileName = Narrow(chosen);
        confirmed = true;
    }
    return {};
}

}  // namespace tk
