// The window hosted in the test's own process, for what cannot be done from
// outside: dropping files (their block must live in the window's process)
// and the application layer's handling of a failing handler.
#include "Dpi.h"
#include "Forms.h"
#include "Unit1.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <iterator>


namespace {

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// A DROPFILES block as the shell hands it over.
HGLOBAL DropBlock(const std::vector<std::wstring>& files) {
    size_t chars = 1;
    for (const auto& f : files) chars += f.size() + 1;
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* p = reinterpret_cast<wchar_t*>(drop + 1);
    for (const auto& f : files) p = std::copy(f.begin(), f.end(), p) + 1;
    GlobalUnlock(block);
    return block;
}

int IconWidth(HICON icon) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return 0;
    BITMAP bm{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return bm.bmWidth;
}

HICON WindowIcon(HWND w, WPARAM which) {
    return reinterpret_cast<HICON>(SendMessageW(w, WM_GETICON, which, 0));
}

// What a change of DPI hands out: the fonts of the controls, and the form's.
std::vector<HFONT> FontsOf(const TForm1& form) {
    std::vector<HFONT> fonts{form.Font()};
    for (HWND c = GetWindow(form.Handle(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        fonts.push_back(reinterpret_cast<HFONT>(SendMessageW(c, WM_GETFONT, 0, 0)));
    return fonts;
}

// Where a control is in its window.
RECT PlaceOf(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Another monitor: the message the system sends, with the rectangle it
// suggests for the new DPI.
RECT MoveToDpi(const TForm1& form, UINT dpi) {
    RECT frame{0, 0, MulDiv(291, int(dpi), 96), MulDiv(277, int(dpi), 96)};
    AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, GetWindowLongW(form.Handle(), GWL_EXSTYLE), dpi);
    OffsetRect(&frame, 100 - frame.left, 50 - frame.top);
    SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&frame));
    return frame;
}

TEST(InProcess, ProgramHandlesItsOwnScaling) {
    tk::DeclareDpiAwareness();
    // Per-monitor v2 where the system has it (Windows 10 and 11, Wine 10);
    // aware of the scale at least where it has not (Wine 8).
    if (IsValidDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
        EXPECT_TRUE(AreDpiAwarenessContextsEqual(GetThreadDpiAwarenessContext(),
                                                 DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2));
    else
        EXPECT_NE(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()), DPI_AWARENESS_UNAWARE);
}

// Moving between monitors lays everything out again and frees what served
// the old DPI, however often it happens.
TEST(InProcess, DpiChangeRelaysOutAndFreesTheOldFonts) {
    TForm1 form;
    ASSERT_FALSE(form.CreateWnd());
    EXPECT_EQ(IconWidth(WindowIcon(form.Handle(), ICON_BIG)), GetSystemMetricsForDpi(SM_CXICON, form.Dpi()))
        << "icons from the first moment";
    const UINT dpis[] = {144, 96, 192, 120};
    for (int round = 0; round < 20; ++round) {
        const UINT dpi = dpis[round % std::size(dpis)];
        SCOPED_TRACE(dpi);
        std::vector<HFONT> before = FontsOf(form);
        RECT suggested = MoveToDpi(form, dpi);
        for (HFONT f : before) EXPECT_EQ(GetObjectType(f), 0u) << "a font of the old DPI is left";

        RECT frame;
        GetWindowRect(form.Handle(), &frame);
        EXPECT_TRUE(EqualRect(&frame, &suggested));
        RECT run = PlaceOf(form.btnRun->Handle());
        RECT expected{MulDiv(205, dpi, 96), MulDiv(104, dpi, 96), 0, 0};
        expected.right = expected.left + MulDiv(75, dpi, 96);
        expected.bottom = expected.top + MulDiv(25, dpi, 96);
        EXPECT_TRUE(EqualRect(&run, &expected)) << run.left << "," << run.top << " " << run.right << "," << run.bottom;

        LOGFONTW warning{};
        GetObjectW(form.Label1->OwnFont(), sizeof warning, &warning);
        EXPECT_EQ(warning.lfHeight, -MulDiv(19, dpi, 96));
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
        LOGFONTW message{};
        GetObjectW(form.Font(), sizeof message, &message);
        EXPECT_EQ(message.lfHeight, metrics.lfMessageFont.lfHeight);

        // The 48 and 64 px images serve 150 % and 200 %.
        EXPECT_EQ(IconWidth(WindowIcon(form.Handle(), ICON_BIG)), GetSystemMetricsForDpi(SM_CXICON, dpi));
        EXPECT_EQ(IconWidth(WindowIcon(form.Handle(), ICON_SMALL)), GetSystemMetricsForDpi(SM_CXSMICON, dpi));
    }
}

// The message font and the text size, changed for this session while the
// test runs and put back after it, each change announced to the window as
// Windows announces it (this Wine broadcasts no font change).
class TextSettings {
public:
    TextSettings() {
        saved_.cbSize = sizeof saved_;
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof saved_, &saved_, 0);
        hadSessionFont_ = RegGetValueW(HKEY_CURRENT_USER, kSessionMetrics, L"MessageFont", RRF_RT_ANY, nullptr,
                                       nullptr, nullptr) == ERROR_SUCCESS;
    }
    ~TextSettings() {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kAccessibility, L"TextScaleFactor");
        SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof saved_, &saved_, SPIF_SENDCHANGE);
        // Wine keeps a change made for the session in a key of its own, read
        // before the user's stored settings by every process until the
        // session ends: later tests set the stored message font. (Reading
        // the metrics makes the key, so a font in it tells what was there.)
        if (!hadSessionFont_) RegDeleteTreeW(HKEY_CURRENT_USER, kSessionMetrics);
    }
    // The message font at percent of the design's (12 px at 96 DPI).
    void MessageFont(int percent, HWND notify) {
        NONCLIENTMETRICSW metrics = saved_;
        metrics.lfMessageFont.lfHeight = -MulDiv(MulDiv(12, percent, 100), GetDpiForSystem(), 96);
        lstrcpyW(metrics.lfMessageFont.lfFaceName, L"Liberation Sans");
        SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof metrics, &metrics, SPIF_SENDCHANGE);
        SendMessageW(notify, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, reinterpret_cast<LPARAM>(L"WindowMetrics"));
    }
    void TextSize(DWORD percent, HWND notify) {
        RegSetKeyValueW(HKEY_CURRENT_USER, kAccessibility, L"TextScaleFactor", REG_DWORD, &percent, sizeof percent);
        SendMessageW(notify, WM_SETTINGCHANGE, 0, 0);
    }

private:
    static constexpr const wchar_t* kAccessibility = L"Software\\Microsoft\\Accessibility";
    static constexpr const wchar_t* kSessionMetrics =
        L"Software\\Wine\\Temporary System Parameters\\Control Panel\\Desktop\\WindowMetrics";
    NONCLIENTMETRICSW saved_{};
    bool hadSessionFont_ = false;
};

// The user makes the text larger while the window is open: it lays itself
// out again, everything grown with the text, and frees the old font.
TEST(InProcess, LargerTextWhileOpenRelaysOut) {
    TForm1 form;
    ASSERT_FALSE(form.CreateWnd());
    const UINT dpi = form.Dpi();
    RECT corner;
    GetWindowRect(form.Handle(), &corner);
    TextSettings settings;
    auto expectLayout = [&](int percent) {
        const int layout = MulDiv(int(dpi), percent, 100);
        EXPECT_EQ(form.TextPercent(), percent);
        RECT client, warning = PlaceOf(form.Label1->Handle()), about = PlaceOf(form.Button1->Handle());
        GetClientRect(form.Handle(), &client);
        EXPECT_EQ(client.right, MulDiv(291, layout, 96));
        EXPECT_EQ(client.bottom, MulDiv(277, layout, 96));
        EXPECT_EQ(warning.left, MulDiv(8, layout, 96));
        EXPECT_EQ(warning.top, MulDiv(144, layout, 96));
        EXPECT_EQ(about.right, MulDiv(208 + 75, layout, 96));
        EXPECT_EQ(about.bottom, MulDiv(248 + 25, layout, 96));
        RECT frame;
        GetWindowRect(form.Handle(), &frame);
        EXPECT_EQ(frame.left, corner.left) << "keeps its corner";
    };
    expectLayout(100);

    HFONT before = form.Font();
    settings.MessageFont(150, form.Handle());
    EXPECT_EQ(GetObjectType(before), 0u) << "the old font is left";
    LOGFONTW message{};
    GetObjectW(form.Font(), sizeof message, &message);
    EXPECT_EQ(message.lfHeight, -MulDiv(18, dpi, 96));
    expectLayout(150);

    settings.TextSize(225, form.Handle());
    GetObjectW(form.Font(), sizeof message, &message);
    EXPECT_EQ(message.lfHeight, -MulDiv(MulDiv(12, dpi, 96), 225, 100)) << "enlarged to the text size";
    expectLayout(225);

    settings.TextSize(100, form.Handle());
    expectLayout(150);
}

// A screen reader names a field by the label just before it in z-order;
// the labels take no focus, so Tab goes on as before.
TEST(InProcess, FieldsAreNamedByTheirLabels) {
    TForm1 form;
    ASSERT_FALSE(form.CreateWnd());
    EXPECT_EQ(GetWindow(form.edIP->Handle(), GW_HWNDPREV), form.Label2->Handle());
    EXPECT_EQ(GetWindow(form.edPath->Handle(), GW_HWNDPREV), form.Label3->Handle());
    const HWND order[] = {form.btnRun->Handle(), form.btnOpen->Handle(), form.edIP->Handle(),
                          form.Button1->Handle(), form.edPath->Handle()};
    HWND at = form.edPath->Handle();
    for (HWND next : order) {
        at = GetNextDlgTabItem(form.Handle(), at, FALSE);
        EXPECT_EQ(at, next);
    }
}

TEST(InProcess, DroppedFileFillsThePathField) {
    TForm1 form;
    ASSERT_FALSE(form.CreateWnd());
    form.OpenDialog1->FileName = "C:\\chosen\\before.bin";
    SendMessageW(form.Handle(), WM_DROPFILES,
                 reinterpret_cast<WPARAM>(DropBlock({L"C:\\Игры\\first one.bin", L"C:\\second.img"})), 0);
    Pump();
    EXPECT_EQ(form.edPath->Text(), "C:\\Игры\\first one.bin") << "the first of several";
    EXPECT_EQ(form.OpenDialog1->FileName, "C:\\chosen\\before.bin") << "the dialog keeps its own file";
    EXPECT_EQ(form.edIP->Text(), "192.168.0.10");
}

// A form whose one button fails, as the open dialog can: the failure, a
// value, goes to the application's one report.
class TFailingForm : public tk::TForm {
public:
    TFailingForm();
    tk::TButton* Button1 = nullptr;
    int clicks = 0;
    void Button1Click(tk::TObject*) {
        ++clicks;
        tk::Application.ShowError(tk::Error("handler failed"));
    }
};

const tk::TComponentDesc kFailing[] = {
    {.name = "Button1", .create = tk::Create<&TFailingForm::Button1>, .bounds = {8, 8, 75, 25},
     .text = "Fail", .tabOrder = 0, .onClick = tk::Handler<&TFailingForm::Button1Click>},
};
const tk::TFormDesc kFailingForm{.className = "TFailingForm", .caption = "Failing", .bounds = {0, 0, 100, 50},
                                 .components = kFailing};
TFailingForm::TFailingForm() : TForm(kFailingForm) {}

std::vector<std::string> reported;

TEST(InProcess, FailureIsReportedAndTheLoopGoesOn) {
    tk::Application.OnError = [](const std::string& message) { reported.push_back(message); };
    TFailingForm form;
    ASSERT_FALSE(form.CreateWnd());
    for (int i = 1; i <= 2; ++i) {
        SendMessageW(form.Button1->Handle(), BM_CLICK, 0, 0);
        Pump();
        EXPECT_EQ(form.clicks, i);
        ASSERT_EQ(reported.size(), size_t(i));
        EXPECT_EQ(reported.back(), "handler failed");
        EXPECT_TRUE(IsWindow(form.Handle()));
    }
    tk::Application.OnError = nullptr;
}

// A window the system will not make (a class needs a name): the failure
// comes back as a value, and no form is kept.
class TUnmadeForm : public tk::TForm {
public:
    TUnmadeForm();
};
const tk::TFormDesc kUnmade{.className = "", .caption = "Unmade", .bounds = {0, 0, 100, 50},
                            .components = {}};
TUnmadeForm::TUnmadeForm() : TForm(kUnmade) {}

TEST(InProcess, WindowThatCannotBeMadeIsAFailureValue) {
    TUnmadeForm* form = nullptr;
    tk::Error error = tk::Application.CreateForm(form);
    ASSERT_TRUE(error);
    EXPECT_EQ(error.Message().rfind("Не удалось создать окно (ошибка ", 0), 0u) << error.Message();
    EXPECT_EQ(form, nullptr);
}

// A control the system will not make (no such window class) fails the
// form's making, as a value naming the control.
class TBogus : public tk::TControl {
public:
    using TControl::TControl;
    tk::Error Load(const tk::TComponentDesc& desc) override { return CreateHandle(L"NoSuchClass", 0, 0, desc); }
};
class TBogusForm : public tk::TForm {
public:
    TBogusForm();
    TBogus* Bogus1 = nullptr;
};
const tk::TComponentDesc kBogus[] = {
    {.name = "Bogus1", .create = tk::Create<&TBogusForm::Bogus1>, .bounds = {8, 8, 75, 25}},
};
const tk::TFormDesc kBogusForm{.className = "TBogusForm", .caption = "Bogus", .bounds = {0, 0, 100, 50},
                               .components = kBogus};
TBogusForm::TBogusForm() : TForm(kBogusForm) {}

TEST(InProcess, ControlThatCannotBeMadeIsAFailureValue) {
    TBogusForm* form = nullptr;
    tk::Error error = tk::Application.CreateForm(form);
    ASSERT_TRUE(error);
    EXPECT_EQ(error.Message().rfind("Не удалось создать элемент окна Bogus1 (ошибка ", 0), 0u) << error.Message();
    EXPECT_EQ(form, nullptr);
}

// Only the main form's end ends the program's loop; another form's does not.
TEST(InProcess, AnotherFormsEndLeavesTheLoopRunning) {
    Pump();
    {
        TFailingForm other;
        ASSERT_FALSE(other.CreateWnd());
    }
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "a quit message was posted";
}

// Without the hook the report is a message box owned by the main window.
// The box is modal: a timer inside its loop finds it, reads it, closes it.
struct BoxSearch {
    HWND owner = nullptr, box = nullptr;
    std::wstring text;
} search;

BOOL CALLBACK FindBox(HWND w, LPARAM) {
    wchar_t cls[16] = {};
    GetClassNameW(w, cls, 16);
    if (GetWindow(w, GW_OWNER) != search.owner || std::wstring(cls) != L"#32770") return TRUE;
    search.box = w;
    return FALSE;
}

void CALLBACK CloseBox(HWND, UINT, UINT_PTR id, DWORD) {
    EnumWindows(FindBox, 0);
    if (!search.box) return;
    KillTimer(nullptr, id);
    wchar_t message[128] = {};
    GetDlgItemTextW(search.box, 0xFFFF, message, 128);
    search.text = message;
    PostMessageW(search.box, WM_COMMAND, IDOK, 0);
}

TEST(InProcess, FailureShowsABoxOwnedByTheMainWindow) {
    TForm1* main = nullptr;
    ASSERT_FALSE(tk::Application.CreateForm(main));
    search.owner = main->Handle();
    SetTimer(nullptr, 0, 200, CloseBox);
    tk::Application.ShowError(tk::Error("Не удалось открыть окно выбора файла (ошибка 12290)."));
    ASSERT_TRUE(search.box) << "no box owned by the main window";
    EXPECT_EQ(search.text, L"Не удалось открыть окно выбора файла (ошибка 12290).");
    EXPECT_TRUE(IsWindow(main->Handle()));
}

// Where the current open dialog cannot be made (here: this thread is in
// the multithreaded apartment, which it does not work in), the older one
// stands in, with the same settings. The dialog is modal: a timer inside
// its loop checks it once it lists files, then confirms a typed name.
struct OpenVisit {
    HWND dialog = nullptr;
    bool current = false, detail = false;
    std::wstring title, filter;
    int ticks = 0;
} visit;

BOOL CALLBACK FindOpenDialog(HWND w, LPARAM) {
    wchar_t cls[16] = {};
    GetClassNameW(w, cls, 16);
    if (std::wstring(cls) != L"#32770" || !IsWindowVisible(w)) return TRUE;
    visit.dialog = w;
    return FALSE;
}

void CALLBACK ConfirmOpenDialog(HWND, UINT, UINT_PTR id, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), FindOpenDialog, 0);
    if (!visit.dialog) return;
    HWND view = FindWindowExW(visit.dialog, nullptr, L"SHELLDLL_DefView", nullptr);
    HWND list = view ? FindWindowExW(view, nullptr, L"SysListView32", nullptr) : nullptr;
    visit.detail = list && (GetWindowLongW(list, GWL_STYLE) & LVS_TYPEMASK) == LVS_REPORT;
    if (!visit.detail && ++visit.ticks < 50) return;  // not ready yet; give up after 5 s
    KillTimer(nullptr, id);
    visit.current = FindWindowExW(visit.dialog, nullptr, L"ExplorerBrowserControl", nullptr) != nullptr;
    wchar_t text[64] = {};
    GetWindowTextW(visit.dialog, text, 64);
    visit.title = text;
    GetDlgItemTextW(visit.dialog, 0x470, text, 64);
    visit.filter = text;
    if (!visit.detail) return (void)PostMessageW(visit.dialog, WM_COMMAND, IDCANCEL, 0);
    // The name box: an edit inside the combo box where the dialog has one.
    HWND name = GetDlgItem(visit.dialog, 0x47C);
    if (!name) name = GetDlgItem(visit.dialog, 0x480);
    SetWindowTextW(name, L"C:\\windows\\no such file.bin");
    PostMessageW(visit.dialog, WM_COMMAND, IDOK, 0);
}

TEST(InProcess, OlderOpenDialogStandsInWhereTheCurrentOneCannotBeMade) {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    TForm1 form;
    ASSERT_FALSE(form.CreateWnd());
    SetTimer(nullptr, 0, 100, ConfirmOpenDialog);
    form.btnOpenClick(form.btnOpen);
    ASSERT_TRUE(visit.dialog) << "no dialog showed";
    EXPECT_FALSE(visit.current) << "the current dialog showed on a multithreaded thread";
    EXPECT_TRUE(visit.detail) << "its file list is not in detail view";
    EXPECT_EQ(visit.title, L"Open existing file");
    EXPECT_EQ(visit.filter, L"bin,img");
    EXPECT_EQ(form.edPath->Text(), "C:\\windows\\no such file.bin") << "a typed name is taken as it is";
    CoUninitialize();
}

}  // namespace
