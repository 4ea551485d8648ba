// The launcher's window hosted in the test's own process, for what needs
// the window's own objects: its awareness of the display's scale, moving
// between monitors, the user's text size changing while it is open, and
// the labels that name its fields.
#include "Design.h"
#include "Dpi.h"
#include "Forms.h"
#include "Inspect.h"
#include "Unit1.h"
#include "UserSetting.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace {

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

// Another monitor: the message the system sends, with the rectangle it
// suggests for the new DPI.
RECT MoveToDpi(const TForm1& form, UINT dpi) {
    RECT frame{0, 0, MulDiv(design::kClient.cx, int(dpi), 96), MulDiv(design::kClient.cy, int(dpi), 96)};
    AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, GetWindowLongW(form.Handle(), GWL_EXSTYLE), dpi);
    OffsetRect(&frame, 100 - frame.left, 50 - frame.top);
    SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&frame));
    return frame;
}

TEST(InProcessLayout, ProgramHandlesItsOwnScaling) {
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
TEST(InProcessLayout, DpiChangeRelaysOutAndFreesTheOldFonts) {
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
        const RECT& design = design::kRunButton.bounds;
        RECT expected{MulDiv(design.left, dpi, 96), MulDiv(design.top, dpi, 96), 0, 0};
        expected.right = expected.left + MulDiv(design.right, dpi, 96);
        expected.bottom = expected.top + MulDiv(design.bottom, dpi, 96);
        EXPECT_TRUE(EqualRect(&run, &expected)) << run.left << "," << run.top << " " << run.right << "," << run.bottom;

        LOGFONTW warning{};
        GetObjectW(form.Label1->OwnFont(), sizeof warning, &warning);
        EXPECT_EQ(warning.lfHeight, -MulDiv(design::kWarningFontHeight, dpi, 96));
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
        textSize_.Set(REG_DWORD, &percent, sizeof percent);
        SendMessageW(notify, WM_SETTINGCHANGE, 0, 0);
    }

private:
    static constexpr const wchar_t* kSessionMetrics =
        L"Software\\Wine\\Temporary System Parameters\\Control Panel\\Desktop\\WindowMetrics";
    NONCLIENTMETRICSW saved_{};
    bool hadSessionFont_ = false;
    UserSetting textSize_{L"Software\\Microsoft\\Accessibility", L"TextScaleFactor"};
};

// The user makes the text larger while the window is open: it lays itself
// out again, everything grown with the text, and frees the old font.
TEST(InProcessLayout, LargerTextWhileOpenRelaysOut) {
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
        const RECT &warningDesign = design::kWarningLabel.bounds, &aboutDesign = design::kAboutButton.bounds;
        EXPECT_EQ(client.right, MulDiv(design::kClient.cx, layout, 96));
        EXPECT_EQ(client.bottom, MulDiv(design::kClient.cy, layout, 96));
        EXPECT_EQ(warning.left, MulDiv(warningDesign.left, layout, 96));
        EXPECT_EQ(warning.top, MulDiv(warningDesign.top, layout, 96));
        EXPECT_EQ(about.right, MulDiv(aboutDesign.left + aboutDesign.right, layout, 96));
        EXPECT_EQ(about.bottom, MulDiv(aboutDesign.top + aboutDesign.bottom, layout, 96));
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
TEST(InProcessLayout, FieldsAreNamedByTheirLabels) {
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

}  // namespace
