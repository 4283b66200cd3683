/*
 * Checks that asking for the stock black brush yields a non-null handle.
 */
#include <gtest/gtest.h>

#include "win32/windows.h"
TEST(Gdi, Placeholder) {
    EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
}
