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
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "domain/base/reading_now.h"
#include "domain/base/signal_stack.h"
#include "platform/crash_capture.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;

// Runs out of stack: each frame is used after the call below it, so that
// no compiler turns the recursion into a loop.
int deeper(volatile char* above) {
    volatile char frame[4096];
    frame[0] = above[0];
    // Never so: the frames all hold 1.
    if (frame[0] == 0) return 0;
    return deeper(frame) + frame[1];
}

// A process that dies of a fatal signal leaves one report, wherever it died
// and whatever the usual folder is; the next launch learns from it which
// process crashed and when, and which file the crashing thread was reading
// (not a file another thread read), and gets its payload once, without
// the file's name.
TEST(CrashCapture, AFatalSignalLeavesOneReportForTheNextLaunch) {
    const struct Case {
        const char* name;
        bool usualBlocked;
        std::function<void()> crash;
        std::string reading;
    } cases[] = {
        {"a fault on the main thread", false, [] { ::raise(SIGSEGV); }, ""},
        {"a fault while reading a file", false,
         [] {
             beginReadingNow({"faces", "/m/other.mov"});
             beginReadingNow({"pictures", "/m/a \"quoted\"\\ name\n.mov"});
             const std::uint64_t ended = beginReadingNow({"sound", "/m/ended.mov"});
             endReadingNow(ended);
             std::thread([] { beginReadingNow({"proxy", "/m/beside.mov"}); }).join();
             ::raise(SIGSEGV);
         },
         "/m/a \"quoted\"\\ name\n.mov"},
        {"a stack used up on a thread given its signal stack", false,
         [] {
             std::thread([] {
                 ensureSignalStack();
                 volatile char start[1] = {1};
                 deeper(start);
             }).join();
         },
         ""},
        {"a usual folder that cannot be made", true, [] { ::raise(SIGSEGV); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        // A file where the usual folder's parent should be.
        if (c.usualBlocked) std::ofstream(dir / "state") << "not a folder";
        const std::vector<std::filesystem::path> folders{dir / "state" / "Crashes", dir / "elsewhere"};
        const auto before = static_cast<double>(std::time(nullptr));
        const pid_t child = ::fork();
        if (child == 0) {
            CrashCapture::install(folders);
            c.crash();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGSEGV) << "the process still ends by its signal";
        EXPECT_EQ(std::filesystem::is_directory(dir / "elsewhere") && !std::filesystem::is_empty(dir / "elsewhere"),
                  c.usualBlocked)
            << "the other folder only when the usual one cannot be written";

        // A hang and files of other names are no crash.
        const std::filesystem::path written = c.usualBlocked ? dir / "elsewhere" : dir / "state" / "Crashes";
        std::ofstream(written / "hang-1700000000-1.json") << "{}";
        std::ofstream(written / "crash-notes.json") << "{}";
        std::ofstream(written / "crash-1700000000-12x.json") << "{}";
        const std::vector<CrashRecord> records = CrashCapture::records(folders);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].pid, child);
        EXPECT_GE(records[0].at.secondsSince1970, before);
        EXPECT_LE(records[0].at.secondsSince1970, static_cast<double>(std::time(nullptr)));
        EXPECT_EQ(records[0].reading, c.reading);
        EXPECT_EQ(records[0].reader, c.reading.empty() ? "" : "pictures");
        for (const char* other : {"hang-1700000000-1.json", "crash-notes.json", "crash-1700000000-12x.json"})
            std::filesystem::remove(written / other);

        const auto payloads = CrashCapture::collect(folders);
        ASSERT_EQ(payloads.size(), 1u);
        const auto report = nlohmann::json::parse(payloads[0]);
        EXPECT_EQ(report["kind"], "crash");
        EXPECT_EQ(report["signal"], SIGSEGV);
        EXPECT_EQ(report["pid"], child);
        EXPECT_FALSE(report["backtrace"].empty());
        EXPECT_FALSE(report.contains("reading")) << "the user's file names stay on this computer";
        EXPECT_TRUE(CrashCapture::collect(folders).empty()) << "collected reports are gone";
    }
}

// A handler that faulted in its backtrace (a damaged heap) left only the
// report's first part: the crash still counts, and its report still goes.
TEST(CrashCapture, AReportCutShortAfterItsFirstPartStillCountsAndIsHandedOn) {
    testing::TempDir dir;
    std::ofstream(dir / "crash-1700000000-4242.json")
        << R"({"kind":"crash","signal":11,"pid":4242,"at":1700000000,"backtrace":["0x55d1)";
    EXPECT_EQ(CrashCapture::records({dir.path()}), (std::vector<CrashRecord>{{4242, Date{1700000000}, "", ""}}));
    const auto payloads = CrashCapture::collect({dir.path()});
    ASSERT_EQ(payloads.size(), 1u);
    const auto report = nlohmann::json::parse(payloads[0]);
    EXPECT_EQ(report["signal"], 11);
    EXPECT_EQ(report["pid"], 4242);
    EXPECT_EQ(report["at"], 1700000000);
}

// The last folder lies in the shared temporary folder: records placed there
// would count crashes against clips, so it serves only while it is this
// user's own and closed to others.
TEST(CrashCapture, TheFolderInTheSharedTemporaryFolderServesOnlyWhileOthersCannotWriteIt) {
    testing::TempDir temporary;
    const testing::ScopedVariable tmp{"TMPDIR", temporary.path().string()};
    const std::filesystem::path shared = CrashCapture::folders().back();
    ASSERT_EQ(shared.parent_path(), temporary.path());
    std::filesystem::create_directories(shared);
    std::ofstream(shared / "crash-1700000000-4242.json") << R"({"kind":"crash","signal":11})";
    for (const auto mode : {std::filesystem::perms::all, std::filesystem::perms::owner_all}) {
        std::filesystem::permissions(shared, mode);
        EXPECT_EQ(CrashCapture::records({shared}).size(), mode == std::filesystem::perms::owner_all ? 1u : 0u);
    }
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
    const auto payloads = CrashCapture::collect({dir.path()});
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(payloads[0])["kind"], "hang");

    {
        HangWatchdog watchdog(queue, dir.path(), 200ms, 5ms);
        for (int i = 0; i < 30; ++i) {
            queue.drain();
            std::this_thread::sleep_for(5ms);
        }
    }
    EXPECT_TRUE(CrashCapture::collect({dir.path()}).empty()) << "a main thread that answers is not hanging";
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
    const auto payloads = CrashCapture::collect({dir.path()});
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
