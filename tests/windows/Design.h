// The window as the tests require it: its design at 96 DPI, typed here once
// and kept apart from ui/ on purpose, so that a slip there shows up here.
#pragma once

#include <windows.h>

namespace design {

constexpr wchar_t kTitle[] = L"Run  korvane";
constexpr POINT kCorner{431, 279};        // the frame's, on the screen
constexpr SIZE kClient{291, 277};         // the client area
constexpr wchar_t kRun[] = L"Запустить";
constexpr wchar_t kOpen[] = L"Открыть";
constexpr wchar_t kAbout[] = L"О программе";
constexpr wchar_t kWarning[] =
    L"Программа работать не будет, если в пути к образу диска будут встречаться русские символы";

// How a control is drawn, for the checks of its pixels.
enum class Look { Label, Warning, Button, Edit };

struct Control {
    const wchar_t* cls;
    const wchar_t* text;  // nullptr: the credit line, whose text is the product's
    RECT bounds;          // left, top, width, height; a label's size follows its text (0)
    Look look;
    // A point inside it at 96 DPI, to find it by.
    POINT Inside() const { return {bounds.left + 2, bounds.top + 3}; }
};

constexpr Control kPathField{L"Edit", L"", {8, 72, 272, 21}, Look::Edit};
constexpr Control kAddressField{L"Edit", L"192.168.0.10", {128, 8, 152, 21}, Look::Edit};
constexpr Control kRunButton{L"Button", kRun, {205, 104, 75, 25}, Look::Button};
constexpr Control kOpenButton{L"Button", kOpen, {128, 104, 75, 25}, Look::Button};
constexpr Control kAboutButton{L"Button", kAbout, {208, 248, 75, 25}, Look::Button};
constexpr Control kAddressLabel{L"Static", L"IP-адрес приставки", {16, 15, 0, 0}, Look::Label};
constexpr Control kPathLabel{L"Static", L"Путь к образу диска", {16, 48, 0, 0}, Look::Label};
constexpr Control kWarningLabel{L"Static", kWarning, {8, 144, 273, 0}, Look::Warning};
constexpr Control kCreditLabel{L"Static", nullptr, {104, 256, 0, 0}, Look::Label};

// Every control of the window.
constexpr Control kControls[] = {kPathField,    kAddressField, kRunButton,    kOpenButton, kAboutButton,
                                 kAddressLabel, kPathLabel,    kWarningLabel, kCreditLabel};

// The warning's own font: Arial, 19 px at 96 DPI, Cyrillic, drawn red.
constexpr int kWarningFontHeight = 19;

}  // namespace design
