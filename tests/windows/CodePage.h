// Suites that hold only under one ANSI code page, which Wine takes from the
// locale it runs in: ctest runs each under its own.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

template <UINT CodePage>
class UnderCodePage : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(GetACP(), CodePage) << "this suite needs code page " << CodePage; }
};
