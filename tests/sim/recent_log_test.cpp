// The models' logs keep the most recent entries only: a long run holds no more than a short one.
#include <gtest/gtest.h>

#include <vector>

#include "sim/core/recent_log.hpp"

namespace {

TEST(RecentLog, KeepsTheNewestEntriesInOrderAndCountsWhatItDropped) {
    sim::RecentLog<int> log(8);
    for (int i = 0; i < 8; ++i) {
        log.push(i);
    }
    EXPECT_EQ(log.entries(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(log.dropped(), 0u);
    log.push(8);  // full: the older half goes
    EXPECT_EQ(log.entries(), (std::vector<int>{4, 5, 6, 7, 8}));
    EXPECT_EQ(log.dropped(), 4u);
    for (int i = 9; i < 1000; ++i) {
        log.push(i);
    }
    EXPECT_LE(log.entries().size(), 8u);
    EXPECT_GE(log.entries().size(), 4u);
    EXPECT_EQ(log.entries().back(), 999);
    EXPECT_EQ(log.dropped() + log.entries().size(), 1000u);
    log.clear();
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(log.dropped(), 1000u);
}

}  // namespace
