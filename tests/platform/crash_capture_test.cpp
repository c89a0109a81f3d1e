#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/crash_capture.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;

TEST(CrashCapture, AFatalSignalLeavesOneReportForTheNextLaunch) {
    testing::TempDir dir;
    const pid_t child = ::fork();
    if (child == 0) {
        CrashCapture::install(dir.path());
        ::raise(SIGSEGV);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV) << "the process still ends by its signal";

    const auto payloads = CrashCapture::collect(dir.path());
    ASSERT_EQ(payloads.size(), 1u);
    const auto report = nlohmann::json::parse(payloads[0]);
    EXPECT_EQ(report["kind"], "crash");
    EXPECT_EQ(report["signal"], SIGSEGV);
    EXPECT_FALSE(report["backtrace"].empty());
    EXPECT_TRUE(CrashCapture::collect(dir.path()).empty()) << "collected reports are gone";
}

TEST(HangWatchdog, AStuckMainThreadLeavesOneReportPerHang) {
    testing::TempDir dir;
    LoopMainQueue queue;
    {
        HangWatchdog watchdog(queue, dir.path(), 50ms, 5ms);
        std::this_thread::sleep_for(300ms);
    }
    const auto payloads = CrashCapture::collect(dir.path());
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(payloads[0])["kind"], "hang");

    {
        HangWatchdog watchdog(queue, dir.path(), 200ms, 5ms);
        for (int i = 0; i < 30; ++i) {
            queue.drain();
            std::this_thread::sleep_for(5ms);
        }
    }
    EXPECT_TRUE(CrashCapture::collect(dir.path()).empty()) << "a main thread that answers is not hanging";
}

} // namespace
} // namespace tarnix
