#include "Forms.h"

#include "Dpi.h"
#include "Error.h"
#include "SystemLibraries.h"
#include "Text.h"
#include "Utf16.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <utility>

namespace tk {

using sys::SystemFunction;
using text::Decimal;
using text::Narrow;
using text::Widen;

TApplication Application;

namespace {

// Answers from threads aside: a message of the toolkit's own, which no
// other part of the process (a dialog, the shell) posts. Known before any
// thread asks for it.
const UINT kAnswerMessage = RegisterWindowMessageW(L"run-korvane.tk.Answer");

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// What a component's description says of its place among the others,
// whatever its kind.
const char* NameOf(const TComponentDesc& d) {
    return std::visit([](const auto& kind) { return kind.name; }, d.kind);
}

int TabOrderOf(const TComponentDesc& d) {
    return std::visit([](const auto& kind) {
        if constexpr (requires { kind.tabOrder; }) return kind.tabOrder;
        return -1;
    }, d.kind);
}

const char* FocusControlOf(const TComponentDesc& d) {
    const auto* label = std::get_if<TLabel::Desc>(&d.kind);
    return label ? label->focusControl : nullptr;
}

// Tab moves through the controls in their z-order, and a control goes
// below those made before it: so they are made in tab order, a label just
// before the field it names (screen readers name a field by it), then the
// rest as listed. Tab orders run 0, 1, 2, ... as the designer numbers them.
std::vector<const TComponentDesc*> CreationOrder(std::span<const TComponentDesc> all) {
    std::vector<const TComponentDesc*> order;
    for (int tab = 0;; ++tab) {
        auto stop = std::find_if(all.begin(), all.end(), [tab](const TComponentDesc& d) { return TabOrderOf(d) == tab; });
        if (stop == all.end()) break;
        for (const TComponentDesc& d : all)
            if (const char* named = FocusControlOf(d); named && std::string_view(named) == NameOf(*stop))
                order.push_back(&d);
        order.push_back(&*stop);
    }
    for (const TComponentDesc& d : all)
        if (std::find(order.begin(), order.end(), &d) == order.end()) order.push_back(&d);
    return order;
}

}  // namespace

// ---- TForm ----

TForm::~TForm() {
    if (HWND gone = handle_) {
        DestroyWindow(gone);
        DropAnswers(gone);
    }
    if (font_) DeleteObject(font_);
    if (measuring_) DeleteDC(measuring_);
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

    // Made at its size for the system's DPI, which the main monitor's
    // usually is: the window's own DPI is known only once it exists.
    const UINT expected = DpiFor(nullptr);
    UseFont(expected, UserMessageFont(expected));
    const POINT corner{desc_.bounds.left, desc_.bounds.top};
    const RECT r = FrameFor(MonitorFromPoint(corner, MONITOR_DEFAULTTONEAREST), corner);
    CreateWindowExW(kExStyle | (desc_.onDropFiles ? WS_EX_ACCEPTFILES : 0), className.c_str(),
                    Widen(desc_.caption).c_str(), kStyle, r.left, r.top, r.right - r.left, r.bottom - r.top,
                    nullptr, nullptr, Instance(), this);
    measuring_ = CreateCompatibleDC(nullptr);
    if (!handle_ || !measuring_) return Error("Не удалось создать окно (ошибка " + Decimal(GetLastError()) + ").");

    // The DPI and the font before the controls: each is made in its place.
    const UINT dpi = DpiFor(handle_);
    if (dpi != expected) DeleteObject(UseFont(dpi, UserMessageFont(dpi)));
    for (const TComponentDesc* d : CreationOrder(desc_.components))
        if (Error error = d->make(*this, d->kind)) return error;
    for (const TControl* c : controls_) {
        if (const char* hint = c->ShownHint()) AddHint(*c, hint);
        if (c->TabOrder() == 0) lastFocus_ = c->Handle();
    }
    if (dpi == expected)
        LoadIcons();
    else
        Frame(nullptr);  // on a monitor of another scale: sized for it
    return {};
}

// Lays the window out again for a new display DPI or text size: fonts,
// every control, its size (or the rectangle the system suggests), icons.
// Above the design's text size the whole layout grows with the text, so
// that the design keeps its proportions. What served before is freed.
void TForm::LayOut(UINT displayDpi, const MessageFont& message, const RECT* suggested) {
    HFONT old = UseFont(displayDpi, message);
    for (TControl* c : controls_) c->Place(Layout());
    if (old) DeleteObject(old);
    Frame(suggested);
}

// Takes the display's DPI and the user's message font; the font it
// replaces is the caller's to free once no control holds it.
HFONT TForm::UseFont(UINT displayDpi, const MessageFont& message) {
    dpi_ = displayDpi;
    textPercent_ = message.textPercent;
    return std::exchange(font_, CreateFontIndirectW(&message.font));
}

// The icons and the window's size for the layout: the rectangle the system
// suggests, or the design's size.
void TForm::Frame(const RECT* suggested) {
    LoadIcons();
    RECT r;
    if (suggested) {
        r = *suggested;
    } else {
        GetWindowRect(handle_, &r);
        r = FrameFor(MonitorFromWindow(handle_, MONITOR_DEFAULTTONEAREST), {r.left, r.top});
    }
    SetWindowPos(handle_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(handle_, nullptr, TRUE);
}

// The window at the design's size for the layout, its top-left corner at
// corner, unless it would then reach past the monitor's work area: then
// moved back inside.
RECT TForm::FrameFor(HMONITOR monitor, POINT corner) const {
    const UINT layout = LayoutDpi();
    RECT frame{0, 0, DpiScale(desc_.bounds.width, layout), DpiScale(desc_.bounds.height, layout)};
    AdjustWindowRectFor(frame, kStyle, kExStyle, dpi_);
    const LONG width = frame.right - frame.left, height = frame.bottom - frame.top;
    LONG x = corner.x, y = corner.y;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT& work = info.rcWork;
        x = std::max(work.left, std::min(x, work.right - width));
        y = std::max(work.top, std::min(y, work.bottom - height));
    }
    return {x, y, x + width, y + height};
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

void TForm::AddHint(const TControl& control, const char* hint) {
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
    if (msg == kAnswerMessage) {
        auto* answer = reinterpret_cast<TAnswer*>(lp);
        answer->Answer();
        answer->Release();
        return 0;
    }
    switch (msg) {
    case WM_ACTIVATE:
        OnActivate(wp);
        return 0;
    case WM_COMMAND:
        OnCommand(reinterpret_cast<HWND>(lp), HIWORD(wp));
        return 0;
    case WM_CLOSE:
        if (OnClose()) break;
        return 0;
    case WM_DROPFILES:
        OnDropFiles(wp);
        return 0;
    case WM_TIMER:
        OnTimer(wp);
        return 0;
    case WM_DPICHANGED:
        OnDpiChanged(wp, lp);
        return 0;
    case WM_SETTINGCHANGE:
        OnSettingChange();
        break;
    case WM_CTLCOLORSTATIC:
        return OnCtlColorStatic(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp));
    case WM_NCDESTROY:
        handle_ = nullptr;
        if (Application.MainForm() == this) PostQuitMessage(0);  // its end is the program's
        break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

bool TForm::PostAnswer(HWND form, TAnswer* answer) {
    return form && PostMessageW(form, kAnswerMessage, 0, reinterpret_cast<LPARAM>(answer));
}

// Those posted to a window now gone, let go unanswered; another form's
// taken now, as its next message would have been.
void TForm::DropAnswers(HWND gone) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, kAnswerMessage, kAnswerMessage, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {  // taken whatever the filter: left for the loop
            PostQuitMessage(int(msg.wParam));
            break;
        }
        if (msg.hwnd == gone)
            reinterpret_cast<TAnswer*>(msg.lParam)->Release();
        else
            DispatchMessageW(&msg);
    }
}

void TForm::OnTimer(UINT_PTR id) {
    for (const auto& component : components_) component->Timer(id);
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

// Whether the window is to be destroyed.
bool TForm::OnClose() {
    TCloseAction action = TCloseAction::caFree;
    if (desc_.onClose) desc_.onClose(*this, this, action);
    if (action == TCloseAction::caHide) ShowWindow(handle_, SW_HIDE);
    return action == TCloseAction::caFree;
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
    LayOut(HIWORD(wp), UserMessageFont(HIWORD(wp)), reinterpret_cast<const RECT*>(lp));
}

// The fonts or the text size may have changed: laid out again if they did.
void TForm::OnSettingChange() {
    const MessageFont now = UserMessageFont(dpi_);
    const LOGFONTW& a = now.font;
    LOGFONTW b{};
    GetObjectW(font_, sizeof b, &b);
    if (now.textPercent != textPercent_ || a.lfHeight != b.lfHeight || a.lfWeight != b.lfWeight ||
        a.lfItalic != b.lfItalic || a.lfCharSet != b.lfCharSet || lstrcmpW(a.lfFaceName, b.lfFaceName) != 0)
        LayOut(dpi_, now, nullptr);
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
    ShowWindow(forms_.front()->Handle(), SW_SHOWDEFAULT);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) Dispatch(msg);
}

void TApplication::Dispatch(MSG& msg) {
    HWND main = forms_.empty() ? nullptr : forms_.front()->Handle();
    if (main && IsDialogMessageW(main, &msg)) return;  // Tab and arrow keys between controls
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

int TApplication::ShowMessage(std::string_view text, UINT flags, const TForm* over, const char* title) const {
    if (!over) over = MainForm();
    HWND owner = over ? over->Handle() : nullptr;
    const bool shown = owner && IsWindowVisible(owner);
    if (!title) title = (Title.empty() && over) ? over->Caption() : Title.c_str();
    return MessageBoxW(shown ? owner : nullptr, Widen(text).c_str(), Widen(title).c_str(),
                       flags | (shown ? 0 : MB_TOPMOST | MB_SETFOREGROUND));
}

void TApplication::ShowError(const Error& error) const {
    if (OnError) return OnError(error.Message());
    ShowMessage(error.Message(), MB_OK | MB_ICONERROR);
}

}  // namespace tk
