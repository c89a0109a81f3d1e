/*
 * Exercises ClipAccess from four sides: opening a clip by its stored path, logging a clip's
 * problem, telling a file out of reach from one that merely fails to decode, and letting a suspect
 * file read alone. Real files in temporary folders stand behind the reachability checks. The last
 * test adds a StudioStore, whose read notes and stored read ends show what a read leaves behind.
 * It relies on scope: a read lasts as long as the Scoped value that read() returned, and
 * destroying that value lets the next one in.
 */
#include <gtest/gtest.h>

#include <atomic>

#include <chrono>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "core/footage/clip_access.h"
#include "domain/base/reading_now.h"
#include "store/read_notes.h"
#include "support/footage_fixture.h"

namespace tarnix {
namespace {

TEST(ClipAccess, ClipsOpenByTheirStoredPathAndNoBookmarkIsMade) {
    Clip clip;
    clip.id = ClipID(4);
    clip.path = "/media/u/Gone/A001.mov";
    const ClipAccess::Scoped opened = ClipAccess().open(clip);
    EXPECT_EQ(opened.url, "/media/u/Gone/A001.mov");
    EXPECT_FALSE(opened.scoped);
    EXPECT_FALSE(ClipAccess::makeBookmark("/media/u/Gone/A001.mov"));

    testing::TempDir dir;
    // The folder exists, so its own path comes back whatever the bookmark bytes hold; the missing
    // folder below gives nothing.
    const std::optional<ClipAccess::Scoped> folder = ClipAccess::scopedURL(dir.path(), Bytes{1, 2});
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->url, dir.path());
    EXPECT_FALSE(ClipAccess::scopedURL(dir / "gone", std::nullopt));
}

TEST(ClipAccess, AClipsProblemIsLoggedOnce) {
    testing::quietLogs();
    ClipAccess access;
    Clip clip;
    clip.id = ClipID(9);
    clip.filename = "C0042.MP4";
    // Lines are counted from here, so whatever earlier tests logged under the same name does not
    // matter.
    const std::size_t before = testing::loggedIn("access").size();
    access.report(clip, "security scope refused");
    // A different message for the same clip still adds no line: once means once per clip, not per
    // text.
    access.report(clip, "bookmark unusable (gone); re-add the file through the app");
    const std::vector<std::string> lines = testing::loggedIn("access");
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back(), "clip 9 C0042.MP4: security scope refused");
    // Another access (another open studio) logs it again.
    ClipAccess().report(clip, "security scope refused");
    EXPECT_EQ(testing::loggedIn("access").size(), before + 2);
}

TEST(ClipAccess, OnlyAFileOutOfReachExcusesAFailure) {
    testing::TempDir dir;
    const std::filesystem::path present = dir / "present.mov";
    std::ofstream(present) << "footage";
    std::filesystem::create_directories(dir / "folder.mov");
    const std::filesystem::path fifo = dir / "fifo.mov";
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // check that simply opened the file would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::filesystem::path file;
        std::exception_ptr error;
        bool unreachable;
    };
    // Shared by four cases, so that between them only what stands at the path decides the answer.
    const std::exception_ptr decoding =
        std::make_exception_ptr(std::runtime_error("The picture could not be decoded."));
    const Case cases[] = {
        {"a missing-file error needs no look", present,
         std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::no_such_file_or_directory))), true},
        {"a decoding error on a readable file", present, decoding, false},
        {"a decoding error on a vanished file", dir / "gone.mov", decoding, true},
        // Neither will ever read as footage: waiting for them would keep the
        // clip queued for good.
        {"a decoding error where a folder stands", dir / "folder.mov", decoding, false},
        {"a decoding error on a FIFO", fifo, decoding, false},
    };
    for (const Case& c : cases) {
        Clip clip;
        clip.path = c.file.string();
        EXPECT_EQ(ClipAccess().clipIsUnreachable(clip, c.error), c.unreachable) << c.name;
    }
}

// A file suspected of ending the process reads alone: it waits for the
// reads under way, and a read begun meanwhile waits for it; the date
// sampling, on the studio thread, waits for nothing and is refused. Each
// read is noted in the studio and on its thread while it lasts.
TEST(ClipAccess, ASuspectReadsAloneAndTheOthersWaitForIt) {
    using namespace std::chrono_literals;
    testing::TempDir dir;
    const auto store = std::make_shared<StudioStore>(dir / "Test.tarnixstudio" / "Studio.sqlite");
    const ClipAccess access(store);
    // Nothing is created at these paths; the reads below are tracked by path alone.
    const auto clipAt = [&](const char* name) {
        Clip clip;
        clip.path = (dir / name).string();
        return clip;
    };
    // Must be stored before the reads begin: this record is what makes suspect.mov wait and run
    // alone.
    setReadEnds(*store, ReadEnds{clipAt("suspect.mov").path, "pictures", 0, 1, 0, true});
    std::mutex mutex;
    std::vector<std::string> order;
    const auto happened = [&](std::string what) {
        std::lock_guard lock(mutex);
        order.push_back(std::move(what));
    };
    const auto notes = [&] { return store->connection()->int64Column("SELECT COUNT(*) FROM read_note").front(); };

    // Held in an optional so that reset() can end this read at a chosen moment.
    std::optional<ClipAccess::Scoped> before(access.read(clipAt("before.mov"), Reader::faces));
    EXPECT_STREQ(readingNow(), clipAt("before.mov").path.c_str());
    EXPECT_EQ(notes(), 1);
    // The suspect reads until the test has seen a read refused behind it.
    std::atomic<bool> release = false;
    // Needs its own thread, because read() blocks there until the read held above ends.
    std::jthread suspect([&] {
        const ClipAccess::Scoped reading = access.read(clipAt("suspect.mov"), Reader::pictures);
        happened("suspect read");
        while (!release) std::this_thread::sleep_for(1ms);
        happened("suspect done");
    });
    std::this_thread::sleep_for(50ms);
    // Recorded before the reset: the suspect can get in only after it, which fixes the order of
    // the first two entries.
    happened("before done");
    before.reset();
    EXPECT_STREQ(readingNow(), "");
    while (std::lock_guard(mutex), order.size() < 2) std::this_thread::sleep_for(1ms);
    // The suspect is reading by now and stops only once this thread sets release, so a call that
    // waited here instead of throwing would never return.
    EXPECT_THROW(access.read(dir / "dated.mov", Reader::dates), ReadWaits);
    release = true;
    {
        // Returns only when the suspect's Scoped is gone, which is after "suspect done" was
        // recorded.
        const ClipAccess::Scoped after = access.read(clipAt("after.mov"), Reader::sound);
        happened("after read");
    }
    suspect.join();
    EXPECT_EQ(order, (std::vector<std::string>{"before done", "suspect read", "suspect done", "after read"}));
    EXPECT_EQ(notes(), 0);
    EXPECT_TRUE(readEndsOf(*store, clipAt("suspect.mov").path).empty()) << "read to its end, its count starts again";
}

} // namespace
} // namespace tarnix
