#include "Forms.h"

#include "Error.h"
#include "Text.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <exception>

namespace tk {

TApplication Application;

namespace {

constexpr int kFirstControlId = 100;  // clear of IDOK and IDCANCEL

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// A function of a system DLL, bound on first use. The open dialog and file
// dropping are used now and then, and loading their DLLs at start-up cost
// the launcher about a quarter of its working set.
template <class F>
F* SystemFunction(const wchar_t* dll, const char* name) {
    wchar_t path[MAX_PATH];
    UINT n = GetSystemDirectoryW(path, MAX_PATH);
    if (!n || n + 1 + lstrlenW(dll) >= MAX_PATH) return nullptr;
    path[n] = L'\\';
    lstrcpyW(path + n + 1, dll);
    HMODULE module = LoadLibraryW(path);
    return module ? reinterpret_cast<F*>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

HFONT CreateMessageFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

HFONT CreateFontFrom(const TFontDesc& desc) {
    return CreateFontW(desc.height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, desc.charset,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, desc.quality, desc.pitch,
                       Widen(desc.name).c_str());
}

}  // namespace

// ---- TControl ----

std::string TControl::Text() const {
    std::wstring text(GetWindowTextLengthW(handle_), L'\0');
    if (!text.empty()) text.resize(GetWindowTextW(handle_, text.data(), int(text.size()) + 1));
    return Narrow(text);
}

void TControl::SetText(std::string_view text) { SetWindowTextW(handle_, Widen(text).c_str()); }

void TControl::CreateHandle(const wchar_t* windowClass, DWORD style, DWORD exStyle,
                            const TComponentDesc& desc) {
    TComponent::Load(desc);
    tabOrder_ = desc.tabOrder;
    if (tabOrder_ >= 0) style |= WS_TABSTOP;
    static int nextId = kFirstControlId;
    const TBounds& b = desc.bounds;
    handle_ = CreateWindowExW(exStyle, windowClass, Widen(desc.text).c_str(),
                              style | WS_CHILD | WS_VISIBLE, b.left, b.top, b.width, b.height,
                              Owner.Handle(), reinterpret_cast<HMENU>(INT_PTR(nextId++)),
                              Instance(), nullptr);
    SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Owner.Font()), FALSE);
    if (desc.showHint) Owner.AddHint(*this, desc.hint);
}

// ---- TEdit ----

void TEdit::Load(const TComponentDesc& desc) {
    CreateHandle(L"EDIT", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, desc);
    SendMessageW(Handle(), EM_SETLIMITTEXT, 0, 0);  // as long as the system allows
}

// ---- TButton ----

void TButton::Load(const TComponentDesc& desc) {
    CreateHandle(L"BUTTON", BS_PUSHBUTTON, 0, desc);
    OnClick = desc.onClick;
}

void TButton::Command(WORD code) {
    if (code == BN_CLICKED && OnClick) OnClick(Owner, this);
}

// ---- TLabel ----

TLabel::~TLabel() {
    if (ownFont_) DeleteObject(ownFont_);
}

void TLabel::Load(const TComponentDesc& desc) {
    DWORD style = SS_NOPREFIX;
    if (desc.alignment == TAlignment::taCenter)
        style |= SS_CENTER;
    else
        style |= desc.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP;
    CreateHandle(L"STATIC", style, 0, desc);
    if (desc.font) {
        ownFont_ = CreateFontFrom(*desc.font);
        color_ = desc.font->color;
        SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(ownFont_), FALSE);
    }
    AutoSize(desc);
}

// A label is as large as its text; a wrapping one keeps its width and
// grows down until every line fits.
void TLabel::AutoSize(const TComponentDesc& desc) {
    HDC dc = GetDC(Handle());
    HGDIOBJ old = SelectObject(dc, ownFont_ ? ownFont_ : Owner.Font());
    RECT r{0, 0, desc.wordWrap ? desc.bounds.width : 0, 0};
    UINT format = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS;
    if (desc.wordWrap) format |= DT_WORDBREAK;
    std::wstring text = Widen(desc.text);
    DrawTextW(dc, text.c_str(), int(text.size()), &r, format);
    SelectObject(dc, old);
    ReleaseDC(Handle(), dc);
    int width = desc.wordWrap ? desc.bounds.width : int(r.right);
    SetWindowPos(Handle(), nullptr, 0, 0, width, r.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HBRUSH TLabel::CtlColor(HDC dc) {
    SetTextColor(dc, color_ == CLR_INVALID ? GetSysColor(COLOR_WINDOWTEXT) : color_);
    SetBkMode(dc, TRANSPARENT);
    return GetSysColorBrush(COLOR_BTNFACE);
}

// ---- TOpenDialog ----

void TOpenDialog::Load(const TComponentDesc& desc) {
    TComponent::Load(desc);
    Filter = desc.text;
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

bool TOpenDialog::Execute() {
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
    static auto* getOpenFileName = SystemFunction<decltype(GetOpenFileNameW)>(L"comdlg32.dll", "GetOpenFileNameW");
    static auto* extendedError = SystemFunction<decltype(CommDlgExtendedError)>(L"comdlg32.dll", "CommDlgExtendedError");
    if (!getOpenFileName || !extendedError) throw Error("Не удалось загрузить окно выбора файла.");
    if (!getOpenFileName(&ofn)) {
        if (DWORD error = extendedError())
            throw Error("Не удалось открыть окно выбора файла (ошибка " + std::to_string(error) + ").");
        return false;  // cancelled
    }
    FileName = Narrow(file.data());
    return true;
}

// ---- TForm ----

TForm::~TForm() {
    if (handle_) DestroyWindow(handle_);
    if (font_) DeleteObject(font_);
}

void TForm::CreateWnd() {
    std::wstring className = Widen(desc_.className);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = Instance();
    wc.hIcon = Application.IconLarge;
    wc.hIconSm = Application.IconSmall;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = className.c_str();
    RegisterClassExW(&wc);

    const DWORD style = WS_OVERLAPPEDWINDOW;
    const DWORD exStyle = WS_EX_CONTROLPARENT | (desc_.onDropFiles ? WS_EX_ACCEPTFILES : 0);
    const TBounds& b = desc_.bounds;
    RECT frame{0, 0, b.width, b.height};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    CreateWindowExW(exStyle, className.c_str(), Widen(desc_.caption).c_str(), style, b.left,
                    b.top, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                    Instance(), this);
    if (!handle_) throw Error("CreateWindowEx: " + std::to_string(GetLastError()));

    font_ = CreateMessageFont();
    for (const TComponentDesc& d : desc_.components) d.create(*this)->Load(d);
    ApplyTabOrder();
}

// Tab moves through the controls in their z-order, so put it in tab order.
void TForm::ApplyTabOrder() {
    std::vector<TControl*> stops;
    for (auto& c : components_)
        if (auto* control = dynamic_cast<TControl*>(c.get()); control && control->TabOrder() >= 0)
            stops.push_back(control);
    std::stable_sort(stops.begin(), stops.end(),
                     [](auto* a, auto* b) { return a->TabOrder() < b->TabOrder(); });
    HWND after = HWND_TOP;
    for (TControl* c : stops) {
        SetWindowPos(c->Handle(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = c->Handle();
    }
    if (!stops.empty()) lastFocus_ = stops.front()->Handle();
}

void TForm::AddHint(const TControl& control, std::string_view hint) {
    if (!tooltip_) {
        tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                   WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle_, nullptr,
                                   Instance(), nullptr);
    }
    std::wstring text = Widen(hint);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = handle_;
    tool.uId = reinterpret_cast<UINT_PTR>(control.Handle());
    tool.lpszText = text.data();  // the tooltip keeps its own copy
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

int TForm::ShowMessage(std::string_view text, UINT flags) const {
    return ::MessageBoxW(handle_, Widen(text).c_str(), Widen(desc_.caption).c_str(), flags);
}

TControl* TForm::ControlOf(HWND child) const {
    if (!child || GetParent(child) != handle_) return nullptr;
    return reinterpret_cast<TControl*>(GetWindowLongPtrW(child, GWLP_USERDATA));
}

LRESULT CALLBACK TForm::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        form->handle_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!form) return DefWindowProcW(hwnd, msg, wp, lp);
    // No exception may unwind through the system's frames.
    try {
        return form->HandleMessage(msg, wp, lp);
    } catch (...) {
        Application.HandleException(hwnd);
        return 0;
    }
}

LRESULT TForm::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    HWND hwnd = handle_;
    switch (msg) {
    case WM_ACTIVATE:
        OnActivate(wp);
        return 0;
    case WM_COMMAND:
        OnCommand(reinterpret_cast<HWND>(lp), HIWORD(wp));
        return 0;
    case WM_DROPFILES:
        OnDropFiles(wp);
        return 0;
    case WM_CTLCOLORSTATIC:
        return OnCtlColorStatic(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp));
    case WM_NCDESTROY:
        handle_ = nullptr;
        PostQuitMessage(0);  // the program has one form: closing it ends the loop
        break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// Keep the focused control across deactivation, as a dialog does.
void TForm::OnActivate(WPARAM wp) {
    if (LOWORD(wp) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(handle_, focus)) lastFocus_ = focus;
    } else if (lastFocus_ && !IsIconic(handle_)) {
        SetFocus(lastFocus_);
    }
}

void TForm::OnCommand(HWND from, WORD code) {
    if (TControl* control = ControlOf(from)) control->Command(code);
}

void TForm::OnDropFiles(WPARAM wp) {
    static auto* query = SystemFunction<decltype(DragQueryFileW)>(L"shell32.dll", "DragQueryFileW");
    static auto* finish = SystemFunction<decltype(DragFinish)>(L"shell32.dll", "DragFinish");
    if (!query || !finish) return;
    auto drop = reinterpret_cast<HDROP>(wp);
    std::vector<std::string> names(query(drop, 0xFFFFFFFF, nullptr, 0));
    for (UINT i = 0; i < names.size(); ++i) {
        std::wstring name(query(drop, i, nullptr, 0), L'\0');
        query(drop, i, name.data(), UINT(name.size()) + 1);
        names[i] = Narrow(name);
    }
    finish(drop);
    if (desc_.onDropFiles) desc_.onDropFiles(*this, this, names);
}

LRESULT TForm::OnCtlColorStatic(HDC dc, HWND from) {
    if (TControl* control = ControlOf(from))
        if (HBRUSH brush = control->CtlColor(dc)) return reinterpret_cast<LRESULT>(brush);
    return DefWindowProcW(handle_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                          reinterpret_cast<LPARAM>(from));
}

// ---- TApplication ----

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof icc;
    icc.dwICC = ICC_STANDARD_CLASSES | ICC_BAR_CLASSES;
    InitCommonControlsEx(&icc);
    auto load = [](int metric) {
        int size = GetSystemMetrics(metric);
        return static_cast<HICON>(
            LoadImageW(Instance(), L"MAINICON", IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    };
    IconLarge = load(SM_CXICON);
    IconSmall = load(SM_CXSMICON);
}

void TApplication::Run() {
    if (forms_.empty()) return;
    HWND main = forms_.front()->Handle();
    ShowWindow(main, SW_SHOWDEFAULT);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(main, &msg)) continue;  // Tab and arrow keys between controls
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    forms_.clear();
}

void TApplication::HandleException(HWND owner) {
    std::string message = "Unknown error";
    try {
        throw;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    if (OnException)
        OnException(message);
    else
        MessageBoxW(owner, Widen(message).c_str(), nullptr, MB_OK | MB_ICONERROR);
}

}  // namespace tk
