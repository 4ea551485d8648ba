// The launcher's window hosted in the test's own process, for what cannot
// be done from outside: dropping files (their block must live in the
// window's process), the application layer's handling of a failing handler
// or a window the system will not make, the end of the loop, the older
// Open dialog standing in for the current one, and the life of the current
// one's event sink.
#include "Forms.h"
#include "OpenDialogParts.h"
#include "Unit1.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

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
    tk::Component<&TFailingForm::Button1>({.name = "Button1", .bounds = {8, 8, 75, 25}, .text = "Fail",
                                           .tabOrder = 0, .onClick = tk::Handler<&TFailingForm::Button1Click>}),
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
    EXPECT_EQ(tk::Application.Title, "Unmade") << "the box that tells why is titled as the program";
    tk::Application.Title.clear();  // no main form came of it
}

// A control the system will not make (no such window class) fails the
// form's making, as a value naming the control.
class TBogus : public tk::TControl {
public:
    using TControl::TControl;
    using Desc = tk::TEdit::Desc;  // described as an edit is
    tk::Error Load(const Desc& desc, const tk::TLayout& layout) {
        return CreateHandle(L"NoSuchClass", 0, 0, {desc.name, desc.bounds, desc.text, -1, nullptr}, layout);
    }
};
class TBogusForm : public tk::TForm {
public:
    TBogusForm();
    TBogus* Bogus1 = nullptr;
};
const tk::TComponentDesc kBogus[] = {
    tk::Component<&TBogusForm::Bogus1>({.name = "Bogus1", .bounds = {8, 8, 75, 25}}),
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
    tk::Application.Title.clear();  // no main form came of it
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

// Without the hook the report is a message box owned by the main window
// while it is shown, titled as the launcher.
// The box is modal: a timer inside its loop finds it, reads it, closes it.
struct BoxSearch {
    HWND owner = nullptr, box = nullptr;
    std::wstring text, title;
} search;

BOOL CALLBACK FindBox(HWND w, LPARAM) {
    if (GetWindow(w, GW_OWNER) != search.owner || ClassOf(w) != L"#32770") return TRUE;
    search.box = w;
    return FALSE;
}

void CALLBACK CloseBox(HWND, UINT, UINT_PTR id, DWORD) {
    EnumWindows(FindBox, 0);
    if (!search.box) return;
    KillTimer(nullptr, id);
    search.text = MessageText(search.box);
    wchar_t title[64] = L"";
    GetWindowTextW(search.box, title, 64);
    search.title = title;
    PostMessageW(search.box, WM_COMMAND, IDOK, 0);
}

TEST(InProcess, FailureShowsABoxOwnedByTheMainWindow) {
    TForm1* main = nullptr;
    ASSERT_FALSE(tk::Application.CreateForm(main));
    ShowWindow(main->Handle(), SW_SHOWNA);
    search.owner = main->Handle();
    SetTimer(nullptr, 0, 200, CloseBox);
    tk::Application.ShowError(tk::Error("Не удалось открыть окно выбора файла (ошибка 12290)."));
    ShowWindow(main->Handle(), SW_HIDE);
    ASSERT_TRUE(search.box) << "no box owned by the main window";
    EXPECT_EQ(search.text, L"Не удалось открыть окно выбора файла (ошибка 12290).");
    EXPECT_EQ(search.title, L"Run  korvane") << "titled as the launcher, not with the system's \"Error\"";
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
    if (ClassOf(w) != L"#32770" || !IsWindowVisible(w)) return TRUE;
    visit.dialog = w;
    return FALSE;
}

void CALLBACK ConfirmOpenDialog(HWND, UINT, UINT_PTR id, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), FindOpenDialog, 0);
    if (!visit.dialog) return;
    HWND list = FileList(visit.dialog);
    visit.detail = list && (GetWindowLongW(list, GWL_STYLE) & LVS_TYPEMASK) == LVS_REPORT;
    if (!visit.detail && ++visit.ticks < 50) return;  // not ready yet; give up after 5 s
    KillTimer(nullptr, id);
    visit.current = BrowserOf(visit.dialog) != nullptr;
    visit.title = TextOf(visit.dialog);
    visit.filter = FilterOf(visit.dialog);
    if (!visit.detail) return (void)PostMessageW(visit.dialog, WM_COMMAND, IDCANCEL, 0);
    SetWindowTextW(FileNameBox(visit.dialog), L"C:\\windows\\no such file.bin");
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

// The current dialog's event sink lives as COM objects do: every holder's
// reference counts, QueryInterface's included, so one that keeps it past
// Unadvise still holds a live object; the last Release ends it.
TEST(InProcess, OpenDialogEventSinkCountsItsHolders) {
    IFileDialogEvents* events = tk::NewDetailViewEvents();
    ASSERT_TRUE(events);
    EXPECT_EQ(events->AddRef(), 2u);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(events->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(events));
    void* other = &other;
    EXPECT_EQ(events->QueryInterface(__uuidof(IFileDialogControlEvents), &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(events->Release(), 2u) << "QueryInterface took no reference";
    EXPECT_EQ(unknown->Release(), 1u);
    EXPECT_EQ(events->Release(), 0u);
}

}  // namespace
