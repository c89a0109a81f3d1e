#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "domain/base/dropped_failure.h"
#include "domain/base/log.h"

namespace tarnix {
namespace {

// The work's failure goes no further than a debug line naming the work and
// the failure's text; work that succeeds leaves no line.
TEST(DroppedFailure, TheCallerGoesOnAndTheDebugLineSaysWhatFailed) {
    LogSettings settings;
    settings.toSyslog = false;
    settings.stderrThreshold = LogLevel::debug;
    configureLogging(settings);

    int ran = 0;
    ::testing::internal::CaptureStderr();
    dropFailure("count a failure", [&] {
        ++ran;
        throw std::runtime_error("database is locked");
    });
    dropFailure("hold a crash report", [&] { throw 7; });
    dropFailure("record a timing", [&] { ++ran; });
    const std::string written = ::testing::internal::GetCapturedStderr();
    configureLogging(LogSettings{});

    EXPECT_EQ(ran, 2);
    EXPECT_NE(written.find("[dropped] debug: dropped a failure to count a failure: database is locked\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("[dropped] debug: dropped a failure to hold a crash report\n"), std::string::npos)
        << written;
    EXPECT_EQ(written.find("record a timing"), std::string::npos) << written;
}

} // namespace
} // namespace tarnix
