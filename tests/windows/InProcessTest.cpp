// The window hosted in the test's own process, for what cannot be done from
// outside: dropping files (their block must live in the window's process)
// and the application layer's handling of a failing handler.
#include "Forms.h"
#include "Unit1.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <stdexcept>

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

// The window class carries both icons from the start, so the title bar and
// the taskbar show them as soon as the window appears.
TEST(InProcess, WindowHasTheApplicationIconInBothSizes) {
    tk::Application.Initialize();
    TForm1 form;
    form.CreateWnd();
    auto big = reinterpret_cast<HICON>(GetClassLongPtrW(form.Handle(), GCLP_HICON));
    auto small = reinterpret_cast<HICON>(GetClassLongPtrW(form.Handle(), GCLP_HICONSM));
    EXPECT_EQ(IconWidth(big), GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(IconWidth(small), GetSystemMetrics(SM_CXSMICON));
}

TEST(InProcess, DroppedFileFillsThePathField) {
    TForm1 form;
    form.CreateWnd();
    form.OpenDialog1->FileName = "C:\\chosen\\before.bin";
    SendMessageW(form.Handle(), WM_DROPFILES,
                 reinterpret_cast<WPARAM>(DropBlock({L"C:\\Игры\\first one.bin", L"C:\\second.img"})), 0);
    Pump();
    EXPECT_EQ(form.edPath->Text(), "C:\\Игры\\first one.bin") << "the first of several";
    EXPECT_EQ(form.OpenDialog1->FileName, "C:\\chosen\\before.bin") << "the dialog keeps its own file";
    EXPECT_EQ(form.edIP->Text(), "192.168.0.10");
}

// A form whose one button fails.
class TFailingForm : public tk::TForm {
public:
    TFailingForm();
    tk::TButton* Button1 = nullptr;
    int clicks = 0;
    void Button1Click(tk::TObject*) {
        ++clicks;
        throw std::runtime_error("handler failed");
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

TEST(InProcess, FailingHandlerIsReportedAndTheLoopGoesOn) {
    tk::Application.OnException = [](const std::string& message) { reported.push_back(message); };
    TFailingForm form;
    form.CreateWnd();
    for (int i = 1; i <= 2; ++i) {
        SendMessageW(form.Button1->Handle(), BM_CLICK, 0, 0);
        Pump();
        EXPECT_EQ(form.clicks, i);
        ASSERT_EQ(reported.size(), size_t(i));
        EXPECT_EQ(reported.back(), "handler failed");
        EXPECT_TRUE(IsWindow(form.Handle()));
    }
    tk::Application.OnException = nullptr;
}

}  // namespace
