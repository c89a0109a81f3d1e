/*
 * Checks where a clip's proxies live on disk, how a time in the clip maps to a numbered span and a
 * frame inside it, and which files the size and removal calls count or delete. The path and index
 * cases are pure arithmetic on a root that need not exist, while the file cases build a tree in a
 * TempDir through the same path methods they then query. The last case also forks a child process,
 * because a writer's hold on a folder has to be seen across processes as well as within one.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <utility>
#include <vector>

#include "media/proxy_layout.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

using testing::TempDir;

// Spans of 30 seconds with a frame each 0.5 seconds give 60 frames to a span, which is the number
// behind the index values expected below.
ProxyLayout layout(const std::filesystem::path& root = "/studio") { return ProxyLayout(root, "jseq", 30, 0.5); }

// An ofstream does not create missing folders, so the parents come first. The byte count matters
// where a test adds up sizes.
void touch(const std::filesystem::path& file, std::size_t bytes = 0) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << std::string(bytes, 'x');
}

TEST(ProxyLayout, Paths) {
    const ProxyLayout proxies = layout();
    EXPECT_EQ(proxies.sequenceFile(ClipID(42), 3), "/studio/Proxy/42/3.jseq");
    EXPECT_EQ(proxies.audioProxy(ClipID(42)), "/studio/Proxy/42/audio.m4a");
    EXPECT_EQ(proxies.audioCAF(ClipID(42)), "/studio/Audio/42.caf");
    // A negative id keeps its sign in the folder name.
    EXPECT_EQ(proxies.sequenceFile(ClipID(-3), 0), "/studio/Proxy/-3/0.jseq");
}

TEST(ProxyLayout, PartialNamesAreFreshUUIDsBesideTheFile) {
    const auto first = ProxyLayout::partialURL("/studio/Proxy/42/3.jseq", "jseq");
    const auto second = ProxyLayout::partialURL("/studio/Proxy/42/3.jseq", "jseq");
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), "/studio/Proxy/42");
    const std::string name = first.filename().string();
    // The name is "3." (2 characters), a UUID (36) and the suffix, so the suffix starts at index
    // 38.
    ASSERT_EQ(name.size(), 2 + 36 + std::string(".partial.jseq").size());
    EXPECT_EQ(name.substr(0, 2), "3.");
    EXPECT_EQ(name.substr(38), ".partial.jseq");
    for (char c : name.substr(2, 36)) EXPECT_TRUE(c == '-' || std::isdigit(c) || (c >= 'A' && c <= 'F')) << name;
    // The version digit of a UUID follows 8 + 1 + 4 + 1 = 14 characters, and a 4 there marks a
    // random one.
    EXPECT_EQ(name[2 + 14], '4');
}

TEST(ProxyLayout, Indices) {
    const ProxyLayout proxies = layout();
    struct Case {
        double time;
        std::int64_t frame, span, index;
    };
    // Times round down to a frame: 95.3 / 0.5 = 190.6 gives frame 190, which is 3 * 60 + 10, so
    // span 3 and index 10. 29.99 stays at frame 59 and does not round up into the next span.
    const Case cases[] = {
        {0, 0, 0, 0},      {-4, 0, 0, 0},      {0.5, 1, 0, 1},     {29.75, 59, 0, 59},
        {30.25, 60, 1, 0}, {95.3, 190, 3, 10}, {29.99, 59, 0, 59},
    };
    for (const Case& c : cases) {
        // Only frameIndex gets a clamped time; locate takes the raw -4 and has to bring it to the
        // first frame itself.
        EXPECT_EQ(proxies.frameIndex(std::max(c.time, 0.0)), c.frame) << c.time;
        EXPECT_EQ(proxies.locate(c.time), (ProxyLayout::Location{c.span, c.index})) << c.time;
    }
    EXPECT_EQ(proxies.spanIndex(95.3), 3);
    EXPECT_EQ(proxies.spanIndex(-1), 0);
    EXPECT_EQ(proxies.firstFrame(0), 0);
    EXPECT_EQ(proxies.firstFrame(1), 60);
    EXPECT_EQ(proxies.firstFrame(2), 120);
    // A time that has no frame number gives nullopt, whether it is not a number or its span would
    // overflow a 64-bit integer.
    EXPECT_EQ(proxies.locate(std::nan("")), std::nullopt);
    EXPECT_EQ(proxies.spanIndex(1e300), std::nullopt);
}

TEST(ProxyLayout, FramesInSpan) {
    const ProxyLayout proxies = layout();
    EXPECT_EQ(proxies.framesInSpan(0, 61), 60);
    EXPECT_EQ(proxies.framesInSpan(1, 61), 60);
    // 61 seconds hold 122 frames; the two full spans take 120, which leaves 2 here and none in
    // span 3.
    EXPECT_EQ(proxies.framesInSpan(2, 61), 2);
    EXPECT_EQ(proxies.framesInSpan(3, 61), 0);
    // A clip shorter than one 0.5 second step has no frame at all.
    EXPECT_EQ(proxies.framesInSpan(0, 0.25), 0);
}

TEST(ProxyLayout, ProxiedClipsReadSignedDecimalNames) {
    TempDir dir;
    const ProxyLayout proxies = layout(dir.path());
    // The Proxy folder does not exist yet, and that reads as no clips, not as an error.
    EXPECT_TRUE(proxies.proxiedClips().empty());
    // "12" and "0012" are the same id, so four folders give three clips.
    for (const char* name : {"12", "+7", "-3", "0012"}) std::filesystem::create_directories(dir / "Proxy" / name);
    touch(dir / "Proxy" / "notes.txt");
    touch(dir / "Proxy" / ".DS_Store");
    // A plain file whose twenty digits also exceed a signed 64-bit integer; it must not turn into
    // a clip.
    touch(dir / "Proxy" / "99999999999999999999");
    EXPECT_EQ(proxies.proxiedClips(), (std::unordered_set<ClipID>{ClipID(12), ClipID(7), ClipID(-3)}));
}

TEST(ProxyLayout, AudioSizesAndRemoval) {
    TempDir dir;
    const ProxyLayout proxies = layout(dir.path());
    const ClipID clip(5);
    EXPECT_EQ(proxies.existingAudio(clip), std::nullopt);
    EXPECT_EQ(proxies.proxySize(clip), 0);
    // Nothing exists for this clip yet, so the call has to accept a missing folder.
    proxies.removeProxies(clip);

    touch(proxies.audioCAF(clip), 7);
    EXPECT_EQ(proxies.existingAudio(clip), proxies.audioCAF(clip));
    touch(proxies.audioProxy(clip), 10);
    touch(proxies.sequenceFile(clip, 0), 100);
    touch(proxies.proxyFolder(clip) / "nested" / "deep", 1000);
    // Once both exist, the audio proxy is preferred to the CAF returned above.
    EXPECT_EQ(proxies.existingAudio(clip), proxies.audioProxy(clip));
    // 10 + 100: the CAF lies outside the proxy folder, and the 1000 bytes in the nested folder are
    // not counted.
    EXPECT_EQ(proxies.proxySize(clip), 110);

    proxies.removeProxies(clip);
    EXPECT_FALSE(std::filesystem::exists(proxies.proxyFolder(clip)));
    EXPECT_TRUE(std::filesystem::exists(proxies.audioCAF(clip)));
}

// A live writer in another process: a child holding the folder until it
// is killed, as a second indexer on the studio would while it writes.
struct WriterElsewhere {
    // -1 means there is no child to end.
    pid_t pid = -1;

    // Returns once the child holds the folder: the child sends one byte after taking hold and the
    // parent waits for it, so the test cannot run ahead of the lock.
    explicit WriterElsewhere(const std::filesystem::path& folder) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            // The loop below never leaves this scope, so the hold ends only with the process and
            // no destructor runs.
            const ProxyLayout::Writing writing(folder);
            (void)!::write(ready[1], "x", 1);
            while (true) ::pause();
        }
        // With the parent's copy of the write end closed, a child that dies early makes the read
        // return 0 instead of blocking for good.
        char byte = 0;
        ::close(ready[1]);
        if (pid > 0 && ::read(ready[0], &byte, 1) != 1) pid = -1;
        ::close(ready[0]);
    }
    // Ends the writer as a kill would, its temporary left behind.
    void kill() {
        // Makes a second call harmless, such as the destructor's after an explicit kill. Without
        // it, ::kill(-1, SIGKILL) would signal every process this user may signal.
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(std::exchange(pid, -1), nullptr, 0);
    }
    ~WriterElsewhere() { kill(); }
};

TEST(ProxyLayout, LeftoverPartialsGoUnlessALiveWriterHoldsTheirFolder) {
    TempDir dir;
    const ProxyLayout proxies = layout(dir.path());
    const auto partialOf = [](const std::filesystem::path& file, const char* extension) {
        // The name holds a fresh UUID on each call, so the path must be kept and returned; it
        // cannot be worked out again later.
        const auto partial = ProxyLayout::partialURL(file, extension);
        touch(partial, 44);
        return partial;
    };
    // A finished clip whose writer was killed before: its proxies stay, the
    // temporaries and nothing else go.
    const ClipID finished(5);
    touch(proxies.audioProxy(finished), 10);
    touch(proxies.sequenceFile(finished, 0), 100);
    const std::vector<std::filesystem::path> left = {partialOf(proxies.audioProxy(finished), "m4a"),
                                                     partialOf(proxies.sequenceFile(finished, 1), "jseq")};
    // Near misses: one has the wrong ending, the other has "1234" where the UUID belongs.
    const std::vector<std::filesystem::path> kept = {proxies.proxyFolder(finished) / "notes.partial.txt",
                                                     proxies.proxyFolder(finished) / "audio.1234.partial.m4a"};
    for (const auto& file : kept) touch(file);
    // Clips whose writers live, here and in another process.
    const ClipID writingHere(6);
    const ClipID writingElsewhere(7);
    const auto here = partialOf(proxies.audioProxy(writingHere), "m4a");
    const auto elsewhere = partialOf(proxies.sequenceFile(writingElsewhere, 0), "jseq");
    WriterElsewhere other(proxies.proxyFolder(writingElsewhere));
    ASSERT_GT(other.pid, 0);
    {
        const ProxyLayout::Writing writing(proxies.proxyFolder(writingHere));
        // The 2 are the finished clip's temporaries; those of the two held folders are neither
        // removed nor counted.
        EXPECT_EQ(proxies.removeLeftoverPartials(), 2);
        for (const auto& file : left) EXPECT_FALSE(std::filesystem::exists(file)) << file;
        for (const auto& file : kept) EXPECT_TRUE(std::filesystem::exists(file)) << file;
        // Still 10 + 100, as the kept files are empty.
        EXPECT_EQ(proxies.proxySize(finished), 110);
        EXPECT_TRUE(std::filesystem::exists(here));
        EXPECT_TRUE(std::filesystem::exists(elsewhere));
    }
    // The lock goes with its writer: ended here or killed there, what it
    // left is a leftover.
    other.kill();
    // Now the 2 are the files of the former writers, one released by leaving the scope above and
    // one by the kill.
    EXPECT_EQ(proxies.removeLeftoverPartials(), 2);
    EXPECT_FALSE(std::filesystem::exists(here));
    EXPECT_FALSE(std::filesystem::exists(elsewhere));
    EXPECT_TRUE(std::filesystem::exists(proxies.audioProxy(finished)));
}

} // namespace
} // namespace tarnix
