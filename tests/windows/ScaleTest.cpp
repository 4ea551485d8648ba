// The window at every display scale: laid out from its 96-DPI design,
// nothing overlapping, every text drawn whole and at the scaled size, and
// Run still giving the exact line.
#include "CodePage.h"
#include "Driver.h"
#include "Screen.h"
#include "UserSetting.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <tuple>
#include <vector>

namespace {

int Scale(int v, UINT dpi) { return MulDiv(v, int(dpi), 96); }

// The message fonts the window must be whole with: Wine's own (Tahoma 8 pt,
// as on Windows XP), and a stand-in of the size of Segoe UI 9 pt, the
// default of Windows Vista to 11 (Liberation Sans has Arial's widths); then
// the user's larger text: the stand-in larger, and the accessibility text
// size (TextScaleFactor), with the font as it is and enlarged as well.
struct Font {
    const char* name;
    bool standIn;
    int percent = 100;       // the stand-in's size, of Segoe UI 9 pt's
    int textSetting = 0;     // TextScaleFactor, or none
    // The text size the layout is to grow by, of the design's.
    int TextPercent() const { return standIn ? std::max({100, percent, textSetting}) : 100; }
};
const Font kTahoma{"Tahoma", false}, kSegoeStandIn{"SegoeStandIn", true};
const Font kLargerText[] = {{"Text125", true, 125}, {"Text150", true, 150}, {"Text225", true, 225},
                            {"TextSize150", true, 100, 150}, {"TextSize150Font150", true, 150, 150}};

// The stand-in at percent of Segoe UI 9 pt, as set at 96 DPI, for dpi.
LOGFONTW SegoeStandIn(UINT dpi, int percent = 100) {
    LOGFONTW font{};
    font.lfHeight = -Scale(MulDiv(12, percent, 100), dpi);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpyW(font.lfFaceName, L"Liberation Sans");
    return font;
}

using design::kControls;
using design::Look;

// dpi is the display's; layout, the display's times the text size.
HFONT FontFor(Look look, UINT dpi, UINT layout, const Font& message) {
    if (look == Look::Warning)
        return CreateFontW(-Scale(design::kWarningFontHeight, layout), 0, 0, 0, FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, DRAFT_QUALITY,
                           VARIABLE_PITCH, L"Arial");
    if (message.standIn) {
        LOGFONTW font = SegoeStandIn(dpi, std::max(message.percent, message.textSetting));
        return CreateFontIndirectW(&font);
    }
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

COLORREF Background(Look look) { return GetSysColor(look == Look::Edit ? COLOR_WINDOW : COLOR_BTNFACE); }

// Text pixels: far from the background in some channel.
bool Ink(uint32_t argb, COLORREF bg) {
    int dr = int((argb >> 16) & 0xFF) - GetRValue(bg), dg = int((argb >> 8) & 0xFF) - GetGValue(bg),
        db = int(argb & 0xFF) - GetBValue(bg);
    return std::max({std::abs(dr), std::abs(dg), std::abs(db)}) > 96;
}

// The box around the ink in an area of the pixels; empty when there is none.
RECT InkBox(const Pixels& p, RECT area, COLORREF bg) {
    RECT box{LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
    for (int y = std::max(0L, area.top); y < std::min(LONG(p.height), area.bottom); ++y)
        for (int x = std::max(0L, area.left); x < std::min(LONG(p.width), area.right); ++x)
            if (Ink(p.At(x, y), bg)) {
                box.left = std::min(box.left, LONG(x));
                box.top = std::min(box.top, LONG(y));
                box.right = std::max(box.right, LONG(x + 1));
                box.bottom = std::max(box.bottom, LONG(y + 1));
            }
    return box.left == LONG_MAX ? RECT{} : box;
}

// The ink of the text as this system draws it in a control of the same
// class and size, in the font the control should have. No one drawing of
// the text stands for every control: Wine 10 lays an edit's text out by its
// glyphs' measured widths, but draws DrawText's (a label's, a button's) up
// to three pixels off that measure, narrower or wider.
RECT ReferenceInk(const std::wstring& text, Look look, UINT dpi, UINT layout, const Font& message, SIZE size) {
    const wchar_t* cls = look == Look::Edit ? L"Edit" : look == Look::Button ? L"Button" : L"Static";
    const DWORD style = look == Look::Edit      ? ES_AUTOHSCROLL
                        : look == Look::Button  ? BS_PUSHBUTTON
                        : look == Look::Warning ? SS_CENTER
                                                : SS_LEFT;
    HWND control = CreateWindowExW(0, cls, text.c_str(), WS_POPUP | style, 0, 0, size.cx, size.cy, nullptr, nullptr,
                                   nullptr, nullptr);
    if (!control) return {};
    HFONT font = FontFor(look, dpi, layout, message);
    SendMessageW(control, WM_SETFONT, WPARAM(font), FALSE);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), size.cx, -size.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBmp = SelectObject(dc, bmp);
    const COLORREF bg = Background(look);
    HBRUSH brush = CreateSolidBrush(bg);
    RECT all{0, 0, size.cx, size.cy};
    FillRect(dc, &all, brush);
    SendMessageW(control, WM_PRINTCLIENT, WPARAM(dc), PRF_CLIENT);
    GdiFlush();
    Pixels p;
    p.width = size.cx;
    p.height = size.cy;
    p.argb.assign(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + size_t(size.cx) * size.cy);
    SelectObject(dc, oldBmp);
    DestroyWindow(control);
    DeleteObject(font);
    DeleteObject(brush);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    RECT area = all;
    if (look == Look::Button) InflateRect(&area, -2, -2);  // inside the frame
    return InkBox(p, area, bg);
}

// The room the text takes as the font measures it: on one line, or the
// warning's lines in its width.
SIZE Measured(const std::wstring& text, Look look, UINT dpi, UINT layout, const Font& message, int wrapWidth) {
    HFONT font = FontFor(look, dpi, layout, message);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, wrapWidth, 0};
    DrawTextW(dc, text.c_str(), -1, &r,
              DT_CALCRECT | DT_NOPREFIX | (look == Look::Warning ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    return {r.right, r.bottom};
}

std::string Describe(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

class Scaling : public UnderCodePage<1252>, public ::testing::WithParamInterface<std::tuple<Font, UINT>> {};

TEST_P(Scaling, WindowIsWholeAndSharp) {
    const auto [font, dpi] = GetParam();
    const LOGFONTW standIn = SegoeStandIn(96, font.percent);
    std::optional<UserSetting> messageFont, textSize;
    if (font.standIn)
        messageFont.emplace(L"Control Panel\\Desktop\\WindowMetrics", L"MessageFont", REG_BINARY, &standIn,
                            DWORD(sizeof standIn));
    const DWORD setting = DWORD(font.textSetting);
    if (setting)
        textSize.emplace(L"Software\\Microsoft\\Accessibility", L"TextScaleFactor", REG_DWORD, &setting,
                         DWORD(sizeof setting));
    // The scale is the session's: a case runs in a Wine session started at
    // its scale (KORVANE_DPI), as some Wine versions fix it per session.
    ASSERT_EQ(GetDpiForSystem(), dpi) << "this case needs a session at " << dpi << " DPI (KORVANE_DPI)";
    // Everything of the window grows with the text, on top of the display scale.
    const UINT layout = UINT(MulDiv(int(dpi), font.TextPercent(), 100));
    const std::wstring name = std::wstring(font.name, font.name + strlen(font.name)) + L"-" + std::to_wstring(dpi);
    Sandbox box(L"scale-" + name);
    Launcher app(box.Launcher());
    HWND w = app.Window();
    // Where the system takes per-monitor awareness, as it did from this
    // driver, the launcher's window has it: the path of Windows 10 and 11
    // (which version of it a window reports the same here either way; the
    // in-process tests check for v2).
    if (GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()) == DPI_AWARENESS_PER_MONITOR_AWARE)
        EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(w)), DPI_AWARENESS_PER_MONITOR_AWARE);

    RECT frame, client, work;
    GetWindowRect(w, &frame);
    GetClientRect(w, &client);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Its corner where designed, unless that would reach past the screen's
    // work area: then moved back inside.
    EXPECT_EQ(frame.left, std::min(design::kCorner.x, work.right - (frame.right - frame.left)));
    EXPECT_EQ(frame.top, std::min(design::kCorner.y, work.bottom - (frame.bottom - frame.top)));
    EXPECT_TRUE(frame.left >= work.left && frame.top >= work.top && frame.right <= work.right &&
                frame.bottom <= work.bottom)
        << "inside the work area: " << Describe(frame);
    EXPECT_EQ(client.right, Scale(design::kClient.cx, layout));
    EXPECT_EQ(client.bottom, Scale(design::kClient.cy, layout));

    std::vector<HWND> children;
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c)) children.push_back(c);
    ASSERT_EQ(children.size(), std::size(kControls));

    Pixels shot = Capture(w);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    const POINT offset{origin.x - frame.left, origin.y - frame.top};  // client to capture
    std::vector<RECT> placed;
    for (const design::Control& c : kControls) {
        // A button keeps its right edge; the rest their left.
        const bool button = c.look == Look::Button;
        auto found = std::find_if(children.begin(), children.end(), [&](HWND h) {
            RECT r = PlaceOf(h);
            return ClassOf(h) == c.cls && r.top == Scale(c.bounds.top, layout) &&
                   (button ? r.right == Scale(c.bounds.left, layout) + Scale(c.bounds.right, layout)
                          : r.left == Scale(c.bounds.left, layout));
        });
        ASSERT_NE(found, children.end()) << Utf8(c.cls) << " at " << c.bounds.left << "," << c.bounds.top;
        const std::wstring text = TextOf(*found);
        if (c.text) EXPECT_EQ(text, c.text);
        SCOPED_TRACE(Utf8(text));
        RECT r = PlaceOf(*found);
        placed.push_back(r);
        EXPECT_TRUE(r.right <= client.right && r.bottom <= client.bottom) << "inside the window: " << Describe(r);
        if (c.bounds.right && !button) EXPECT_EQ(r.right - r.left, Scale(c.bounds.right, layout)) << Describe(r);
        if (button) EXPECT_GE(r.right - r.left, Scale(c.bounds.right, layout)) << Describe(r);
        if (c.bounds.bottom) EXPECT_EQ(r.bottom - r.top, Scale(c.bounds.bottom, layout)) << Describe(r);
        if (text.empty()) continue;

        // What is drawn: the whole text, as large as the scaled font makes it.
        RECT area = r;
        if (c.look == Look::Button) InflateRect(&area, -2, -2);  // the frame, two pixels at any scale
        if (c.look == Look::Edit) {
            GetClientRect(*found, &area);
            MapWindowPoints(*found, w, reinterpret_cast<POINT*>(&area), 2);
        }
        OffsetRect(&area, offset.x, offset.y);
        RECT drawn = InkBox(shot, area, Background(c.look));
        // A label's reference has all the height its lines want, so one cut
        // short shows.
        const bool label = c.look == Look::Label || c.look == Look::Warning;
        const RECT expected =
            ReferenceInk(text, c.look, dpi, layout, font, {r.right - r.left, label ? Scale(200, layout) : r.bottom - r.top});
        const SIZE measured = Measured(text, c.look, dpi, layout, font, r.right - r.left);
        EXPECT_NEAR(drawn.right - drawn.left, expected.right - expected.left, 1) << "drawn " << Describe(drawn);
        if (label)  // its box holds the text as the font measures it
            EXPECT_TRUE(r.right - r.left >= measured.cx && r.bottom - r.top >= measured.cy) << Describe(r);
        if (button) {
            // Whole: clear of the frame on both sides, not cut by it.
            EXPECT_GT(drawn.left, area.left) << "touches the frame: drawn " << Describe(drawn) << " in " << Describe(area);
            EXPECT_LT(drawn.right, area.right) << "touches the frame: drawn " << Describe(drawn) << " in " << Describe(area);
            // Grown only as far as the caption needs: its frame and a little air.
            if (r.right - r.left > Scale(c.bounds.right, layout))
                EXPECT_LE(r.right - r.left, measured.cx + 4 + Scale(4, layout)) << "grown too far: " << Describe(r);
        }
        EXPECT_NEAR(drawn.bottom - drawn.top, expected.bottom - expected.top, 1) << "drawn " << Describe(drawn);
    }
    for (size_t i = 0; i < placed.size(); ++i)
        for (size_t j = i + 1; j < placed.size(); ++j) {
            RECT both;
            EXPECT_FALSE(IntersectRect(&both, &placed[i], &placed[j]))
                << Utf8(kControls[i].cls) << " " << Describe(placed[i]) << " overlaps " << Utf8(kControls[j].cls) << " "
                << Describe(placed[j]);
        }
    EXPECT_TRUE(SavePng(shot, EnvOr(L"KORVANE_ARTIFACTS") + L"\\window-" + name + L".png"));

    // Run, pressed with the mouse where it now is, gives the exact line.
    HWND path = *std::find_if(children.begin(), children.end(),
                              [](HWND h) { return ClassOf(h) == L"Edit" && TextOf(h).empty(); });
    ASSERT_TRUE(Type(path, MakeImage(L"C:\\Games\\image.bin")));
    Click(app.Button(design::kRun));
    auto calls = box.WaitForCalls(1);
    if (HWND message = app.WaitMessageBox(Paced(10))) FAIL() << "Run said: " << Said(message);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].commandLine,
              R"(ps2client.exe -h 192.168.0.10 execee host:/korvane.elf "-cdimage=host:C:\Games\image.bin")");
}

// Both fonts at every display scale; the larger text at 100 % and 150 %.
std::vector<std::tuple<Font, UINT>> Cases() {
    std::vector<std::tuple<Font, UINT>> cases;
    for (const Font& font : {kTahoma, kSegoeStandIn})
        for (UINT dpi : {96u, 120u, 144u, 192u}) cases.emplace_back(font, dpi);
    for (const Font& font : kLargerText)
        for (UINT dpi : {96u, 144u}) cases.emplace_back(font, dpi);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Dpi, Scaling, ::testing::ValuesIn(Cases()), [](const auto& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param));
});

}  // namespace
