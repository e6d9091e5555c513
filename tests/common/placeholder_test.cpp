#include <gtest/gtest.h>
#include "common/UGlobal.h"
TEST(Placeholder, Builds) { EXPECT_EQ(ColorOpaque(0x123456), 0xFF123456u); }
