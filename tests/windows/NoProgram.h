// What both code pages' suites check of a ps2client.exe that is no program
// (a text file of that name): Run says it could not start it, in the
// system's words naming it, with no placeholder left in them.
#pragma once

#include "Driver.h"

#include <gtest/gtest.h>

inline void ExpectNoProgramNamed(const Sandbox& box) {
    MakeFile(box.Dir() + L"\\ps2client.exe", "not a program");
    Launcher app(box.Launcher());
    Click(app.Button(design::kRun));
    HWND message = app.WaitMessageBox();
    ASSERT_TRUE(message);
    const std::wstring text = MessageText(message), first = L"Не удалось запустить ps2client.exe:\n";
    EXPECT_EQ(text.rfind(first, 0), 0u) << Utf8(text);
    EXPECT_EQ(text.find(L'%'), std::wstring::npos) << Utf8(text);
    EXPECT_NE(text.find(L"ps2client.exe", first.size()), std::wstring::npos) << "the reason names it: " << Utf8(text);
    Dismiss(message);
    EXPECT_TRUE(app.Running());
}
