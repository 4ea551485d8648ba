#include "Forms.h"

#include "Dpi.h"
#include "Error.h"
#include "SystemFunction.h"
#include "Text.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>

namespace tk {

TApplication Application;

namespace {

constexpr int kFirstControlId = 100;  // clear of IDOK and IDCANCEL

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

HFONT CreateFontFrom(const TFontDesc& desc, UINT dpi) {
    return CreateFontW(DpiScale(desc.height, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       desc.charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, desc.quality,
                       desc.pitch, Widen(desc.name).c_str());
}

void SetFont(HWND window, HFONT font) {
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

}  // namespace

// ---- TControl ----

std::string TControl::Text() const {
    std::wstring text(GetWindowTextLengthW(handle_), L'\0');
    if (!text.empty()) text.resize(GetWindowTextW(handle_, text.data(), int(text.size()) + 1));
    return Narrow(text);
}

void TControl::SetText(std::string_view text) { SetWindowTextW(handle_, Widen(text).c_str()); }

// Made without a place or size: the form lays its controls out for its DPI.
void TControl::CreateHandle(const wchar_t* windowClass, DWORD style, DWORD exStyle,
                            const TComponentDesc& desc) {
    TComponent::Load(desc);
    desc_ = &desc;
    if (desc.tabOrder >= 0) style |= WS_TABSTOP;
    static int nextId = kFirstControlId;
    handle_ = CreateWindowExW(exStyle, windowClass, Widen(desc.text).c_str(),
                              style | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, Owner.Handle(),
                              reinterpret_cast<HMENU>(INT_PTR(nextId++)), Instance(), nullptr);
    SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (desc.showHint) Owner.AddHint(*this, desc.hint);
}

void TControl::ApplyDpi(UINT dpi) {
    const TBounds& b = desc_->bounds;
    SetFont(handle_, Owner.Font());
    SetWindowPos(handle_, nullptr, DpiScale(b.left, dpi), DpiScale(b.top, dpi),
                 DpiScale(b.width, dpi), DpiScale(b.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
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
    if (desc.font) color_ = desc.font->color;
}

// A label is as large as its text in its font at dpi; a wrapping one keeps
// its width and grows down until every line fits.
void TLabel::ApplyDpi(UINT dpi) {
    const TComponentDesc& desc = Desc();
    HFONT font = desc.font ? CreateFontFrom(*desc.font, dpi) : Owner.Font();
    SetFont(Handle(), font);
    if (desc.font) {  // the old one goes once the label no longer holds it
        if (ownFont_) DeleteObject(ownFont_);
        ownFont_ = font;
    }

    HDC dc = GetDC(Handle());
    HGDIOBJ old = SelectObject(dc, font);
    const int wrapWidth = DpiScale(desc.bounds.width, dpi);
    RECT r{0, 0, desc.wordWrap ? wrapWidth : 0, 0};
    UINT format = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS;
    if (desc.wordWrap) format |= DT_WORDBREAK;
    std::wstring text = Widen(desc.text);
    DrawTextW(dc, text.c_str(), int(text.size()), &r, format);
    SelectObject(dc, old);
    ReleaseDC(Handle(), dc);
    SetWindowPos(Handle(), nullptr, DpiScale(desc.bounds.left, dpi), DpiScale(desc.bounds.top, dpi),
                 desc.wordWrap ? wrapWidth : int(r.right), r.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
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

// ---- TForm ----

TForm::~TForm() {
    if (handle_) DestroyWindow(handle_);
    if (font_) DeleteObject(font_);
    if (iconBig_) DestroyIcon(iconBig_);
    if (iconSmall_) DestroyIcon(iconSmall_);
}

Error TForm::CreateWnd() {
    std::wstring className = Widen(desc_.className);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = Instance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = className.c_str();
    RegisterClassExW(&wc);

    // The size comes with the DPI, which is known once the window is.
    const DWORD exStyle = WS_EX_CONTROLPARENT | (desc_.onDropFiles ? WS_EX_ACCEPTFILES : 0);
    CreateWindowExW(exStyle, className.c_str(), Widen(desc_.caption).c_str(), WS_OVERLAPPEDWINDOW,
                    desc_.bounds.left, desc_.bounds.top, 0, 0, nullptr, nullptr, Instance(), this);
    if (!handle_) return Error("Не удалось создать окно (ошибка " + Decimal(GetLastError()) + ").");

    for (const TComponentDesc& d : desc_.components) d.create(*this)->Load(d);
    ArrangeZOrder();
    ApplyDpi(DpiFor(handle_), nullptr);
    return {};
}

// Lays the window out for dpi: its size (or the rectangle the system
// suggests), fonts, every control, icons. What served the old DPI is freed.
void TForm::ApplyDpi(UINT dpi, const RECT* suggested) {
    dpi_ = dpi;
    HFONT old = font_;
    font_ = CreateMessageFont(dpi);
    for (TControl* c : controls_) c->ApplyDpi(dpi);
    if (old) DeleteObject(old);
    LoadIcons();

    if (suggested) {
        SetWindowPos(handle_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        RECT frame{0, 0, DpiScale(desc_.bounds.width, dpi), DpiScale(desc_.bounds.height, dpi)};
        AdjustWindowRectFor(frame, GetWindowLongW(handle_, GWL_STYLE),
                            GetWindowLongW(handle_, GWL_EXSTYLE), dpi);
        SetWindowPos(handle_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(handle_, nullptr, TRUE);
}

// The title bar's and the taskbar's icons, at the sizes for the window's DPI.
void TForm::LoadIcons() {
    auto load = [this](int metric) {
        int size = SystemMetricFor(metric, dpi_);
        return static_cast<HICON>(
            LoadImageW(Instance(), L"MAINICON", IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    };
    HICON big = load(SM_CXICON), small = load(SM_CXSMICON);
    SendMessageW(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    SendMessageW(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    if (iconBig_) DestroyIcon(iconBig_);
    if (iconSmall_) DestroyIcon(iconSmall_);
    iconBig_ = big;
    iconSmall_ = small;
}

// Tab moves through the controls in their z-order, so put them in tab
// order; a label goes just before the field it names, for screen readers.
// Labels take no focus, so they leave the tab order as it is.
void TForm::ArrangeZOrder() {
    HWND after = HWND_TOP;
    auto place = [&after](const TControl* c) {
        SetWindowPos(c->Handle(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = c->Handle();
    };
    // Tab orders run 0, 1, 2, ... as the designer numbers them.
    for (int order = 0;; ++order) {
        auto stop = std::find_if(controls_.begin(), controls_.end(),
                                 [order](const TControl* c) { return c->Desc().tabOrder == order; });
        if (stop == controls_.end()) break;
        for (TControl* c : controls_)
            if (const char* field = c->Desc().focusControl; field && (*stop)->Name == field) place(c);
        place(*stop);
        if (order == 0) lastFocus_ = (*stop)->Handle();
    }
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
    return form ? form->HandleMessage(msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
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
    case WM_DPICHANGED:
        OnDpiChanged(wp, lp);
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

// Moved to a monitor of another scale: the system suggests a rectangle.
void TForm::OnDpiChanged(WPARAM wp, LPARAM lp) {
    ApplyDpi(HIWORD(wp), reinterpret_cast<const RECT*>(lp));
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

void TApplication::ShowError(const Error& error) const {
    if (OnError) return OnError(error.Message());
    HWND owner = forms_.empty() ? nullptr : forms_.front()->Handle();
    MessageBoxW(owner, Widen(error.Message()).c_str(), nullptr, MB_OK | MB_ICONERROR);
}

}  // namespace tk
