#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/crash_capture.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;

TEST(CrashCapture, AFatalSignalLeavesOneReportForTheNextLaunch) {
    testing::TempDir dir;
    const auto before = static_cast<double>(std::time(nullptr));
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

    // The next launch learns which process crashed, and when, before the
    // reports are collected; a hang and files of other names are no crash.
    std::ofstream(dir / "hang-1700000000-1.json") << "{}";
    std::ofstream(dir / "crash-notes.json") << "{}";
    std::ofstream(dir / "crash-1700000000-12x.json") << "{}";
    const std::vector<CrashRecord> records = CrashCapture::records(dir.path());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].pid, child);
    EXPECT_GE(records[0].at.secondsSince1970, before);
    EXPECT_LE(records[0].at.secondsSince1970, static_cast<double>(std::time(nullptr)));
    for (const char* other : {"hang-1700000000-1.json", "crash-notes.json", "crash-1700000000-12x.json"})
        std::filesystem::remove(dir / other);

    const auto payloads = CrashCapture::collect(dir.path());
    ASSERT_EQ(payloads.size(), 1u);
    const auto report = nlohmann::json::parse(payloads[0]);
    EXPECT_EQ(report["kind"], "crash");
    EXPECT_EQ(report["signal"], SIGSEGV);
    EXPECT_FALSE(report["backtrace"].empty());
    EXPECT_TRUE(CrashCapture::collect(dir.path()).empty()) << "collected reports are gone";
}

// Waits, a minute at most, until the folder holds a report.
bool reportWritten(const std::filesystem::path& folder) {
    const auto givenUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    const auto written = [&] { return std::filesystem::exists(folder) && !std::filesystem::is_empty(folder); };
    while (!written() && std::chrono::steady_clock::now() < givenUp) std::this_thread::sleep_for(10ms);
    return written();
}

TEST(HangWatchdog, AStuckMainThreadLeavesOneReportPerHang) {
    testing::TempDir dir;
    LoopMainQueue queue;
    {
        HangWatchdog watchdog(queue, dir.path(), 50ms, 5ms);
        ASSERT_TRUE(reportWritten(dir.path()));
        // Many more looks while the thread stays stuck.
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

// The report shows where the main thread is stuck: here a sleep inside
// work it runs, which no other thread of the test is in.
TEST(HangWatchdog, AHangReportCarriesTheStuckThreadsBacktrace) {
    testing::TempDir dir;
    LoopMainQueue queue;
    std::atomic<bool> release = false;
    std::jthread mainThread([&] { queue.run(); });
    {
        HangWatchdog watchdog(queue, dir.path(), 100ms, 5ms);
        // Its first answers name the thread, then it sticks.
        std::this_thread::sleep_for(50ms);
        queue.post([&] {
            while (!release) std::this_thread::sleep_for(20ms);
        });
        // Looked at below, once the main thread is free to end.
        (void)reportWritten(dir.path());
        release = true;
    }
    queue.stop();
    mainThread.join();
    const auto payloads = CrashCapture::collect(dir.path());
    ASSERT_EQ(payloads.size(), 1u);
    const nlohmann::json report = nlohmann::json::parse(payloads[0]);
    EXPECT_EQ(report["kind"], "hang");
    ASSERT_TRUE(report.contains("backtrace"));
    bool sleeping = false;
    for (const auto& frame : report["backtrace"]) {
        Dl_info info{};
        const auto address = std::stoull(frame.get<std::string>(), nullptr, 16);
        if (::dladdr(reinterpret_cast<void*>(address), &info) && info.dli_sname &&
            std::string_view(info.dli_sname).find("nanosleep") != std::string_view::npos)
            sleeping = true;
    }
    EXPECT_TRUE(sleeping) << payloads[0];
}

} // namespace
} // namespace tarnix
