#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "domain/base/freed_memory.h"

namespace tarnix {
namespace {

// Lanes that start together ask together: one of them trims, and nobody
// again within the minute.
TEST(FreedMemory, OneTrimAMinuteWhoeverAsks) {
    std::vector<char> took(8);
    {
        std::vector<std::jthread> lanes;
        for (char& mine : took) lanes.emplace_back([&mine] { mine = releaseFreedMemory(); });
    }
    EXPECT_EQ(std::count(took.begin(), took.end(), true), 1);
    EXPECT_FALSE(releaseFreedMemory());
}

} // namespace
} // namespace tarnix
