// The test programs' entry: aware of the display's scale before anything
// else, then GoogleTest.
#include "DpiAware.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    BecomeDpiAware();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
