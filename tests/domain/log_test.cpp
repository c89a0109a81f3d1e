/*
 * Checks that the logger drops lines below its threshold and keeps the newest ones in a ring of
 * fixed capacity.
 */
#include <gtest/gtest.h>

#include "domain/base/log.h"

namespace tarnix {
namespace {

TEST(Logger, KeepsRecentLinesInARing) {
    configureLogging({.toStderr = false, .toSyslog = false, .stderrThreshold = LogLevel::info, .ringCapacity = 3});
    const Logger store("store");
    store.debug("not kept");
    for (int i = 1; i <= 4; ++i) store.info("line " + std::to_string(i));
    store.error("failed");
    const auto lines = recentLogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].message, "line 3");
    EXPECT_EQ(lines[2].message, "failed");
    EXPECT_EQ(lines[2].level, LogLevel::error);
    EXPECT_EQ(lines[2].category, "store");
    EXPECT_EQ(lines[2].subsystem, "com.tarnix");
    // Logging set-up is shared by the process, so the defaults are put back for later tests.
    configureLogging({});
}

} // namespace
} // namespace tarnix
