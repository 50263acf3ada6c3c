#include "link/frame_console.h"

#include <gtest/gtest.h>

using namespace hb;

TEST(ReceiveFilter, PatternsAreExactAndCaseSensitive) {
    const proto::Frame spi{0x03, 0x40, 0x00, 0x0C, 0x1C}, vbat{0x01, 0x0C, 0x01, 0x6E, 0x00};
    EXPECT_TRUE(link::filterAccepts({"01", "xx", "xx", "xx", "xx"}, vbat));
    EXPECT_FALSE(link::filterAccepts({"01", "xx", "xx", "xx", "xx"}, spi));
    EXPECT_TRUE(link::filterAccepts({"xx", "xx", "xx", "0C", "1C"}, spi));
    for (const char* bad : {"0c", "XX", "", "C", " 0C"})
        EXPECT_FALSE(link::filterAccepts({"xx", "xx", "xx", bad, "xx"}, spi)) << bad;
}
