#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <thread>

#include "store/frames.h"
#include "store/studio_fixture.h"

namespace tarnix {
namespace {

using testing::firstText;
using testing::StudioFixture;

// The clip whose shots and frames every transaction replaces.
constexpr ClipID rewritten{1};

// Transaction number n of the writer: it replaces the shots and frames of
// the rewritten clip with ones marked n and adds the clip "/crash/n", so
// the three can be seen to go together.
void writeTransaction(StudioStore& store, ProjectID project, std::int64_t n) {
    const auto mark = static_cast<float>(n);
    std::vector<Frame> frames;
    for (int i = 0; i < 8 + n % 32; ++i)
        frames.push_back({i * 0.5, 1, std::vector<float>(StudioStore::vectorValues, mark)});
    std::vector<NewShot> shots;
    for (int i = 0; i < 1 + n % 5; ++i)
        shots.push_back({{double(i), double(i + 1)}, double(n), std::vector<float>(StudioStore::vectorValues, mark)});
    store.transaction([&] {
        replaceShotsAndFrames(store, rewritten, frames, shots);
        tarnix::addClip(store, project, "/crash/" + std::to_string(n), std::nullopt, MediaKind::video, std::nullopt);
    });
}

// A process that writes transactions until it is killed, telling the
// parent the number of each one once it has committed.
pid_t writerProcess(const std::filesystem::path& path, ProjectID project, int report) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    try {
        StudioStore store(path);
        std::int64_t n =
            std::stoll(firstText(*store.connection(), "SELECT COUNT(*) FROM clip WHERE path LIKE '/crash/%'"));
        for (;; ++n) {
            writeTransaction(store, project, n);
            if (write(report, &n, sizeof n) != sizeof n) _exit(2);
        }
    } catch (...) {
        _exit(1);
    }
}

// Reads the numbers a killed writer reported until its end of the pipe is
// closed.
std::vector<std::int64_t> reported(int from) {
    std::vector<std::int64_t> numbers;
    std::int64_t n = 0;
    while (read(from, &n, sizeof n) == sizeof n) numbers.push_back(n);
    return numbers;
}

// The number of the writer's first committed transaction, waited for a
// minute at most; none when the writer ends or commits nothing by then.
std::optional<std::int64_t> firstReported(int from) {
    pollfd ready{from, POLLIN, 0};
    std::int64_t n = 0;
    if (::poll(&ready, 1, 60'000) != 1 || read(from, &n, sizeof n) != sizeof n) return std::nullopt;
    return n;
}

// A writer killed at random moments, 30 times: each time the studio opens
// whole, holds every transaction the writer saw committed, and holds each
// transaction entirely or not at all. Every other time the moment counts
// from the writer's first commit rather than from its start, so that kills
// land among commits however long a loaded machine takes to open a studio.
TEST(StudioCrash, KilledWriterLosesNoCommittedTransaction) {
    testing::quietLogs();
    StudioFixture studio;
    const ProjectID project = studio.addProject();
    ASSERT_EQ(studio.addClip(project, "/rewritten.mov"), rewritten);
    studio.close();

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(5, 200);
    std::int64_t highestReported = -1;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t writer = writerProcess(studio.path, project, pipeEnds[1]);
        close(pipeEnds[1]);
        const bool afterACommit = round % 2 == 1;
        const std::optional<std::int64_t> first = afterACommit ? firstReported(pipeEnds[0]) : std::nullopt;
        if (!afterACommit || first) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        kill(writer, SIGKILL);
        int status = 0;
        waitpid(writer, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << WEXITSTATUS(status);
        ASSERT_TRUE(!afterACommit || first) << "the writer committed nothing within a minute";
        if (first) highestReported = std::max(highestReported, *first);
        for (std::int64_t n : reported(pipeEnds[0])) highestReported = std::max(highestReported, n);
        close(pipeEnds[0]);

        // Opened only now, with the writer gone: the next fork must find no
        // connection of ours.
        StudioStore store(studio.path);
        StudioStore::Guard conn = store.connection();
        EXPECT_EQ(firstText(*conn, "PRAGMA integrity_check"), "ok");
        const std::int64_t committed =
            std::stoll(firstText(*conn, "SELECT COUNT(*) FROM clip WHERE path LIKE '/crash/%'"));
        EXPECT_GT(committed, highestReported) << "a reported transaction is missing";
        if (committed == 0) continue;
        const std::string last = std::to_string(committed - 1);
        EXPECT_EQ(firstText(*conn, "SELECT COUNT(*) FROM clip WHERE path = ?", {"/crash/" + last}), "1");
        const std::vector<Shot> kept = shots(store, rewritten);
        ASSERT_EQ(kept.size(), static_cast<std::size_t>(1 + (committed - 1) % 5));
        for (const Shot& shot : kept) EXPECT_EQ(shot.keyframe, committed - 1);
        const std::vector<Frame> frames = frameSpans(store, rewritten);
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(8 + (committed - 1) % 32));
        for (const Frame& frame : frames) EXPECT_EQ(frame.embedding.front(), static_cast<float>(committed - 1));
    }
    EXPECT_GE(highestReported, 0) << "no transaction committed in any round";
}

} // namespace
} // namespace tarnix
