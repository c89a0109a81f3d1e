#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>

#include "core/footage/clip_access.h"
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
    const std::size_t before = testing::loggedIn("access").size();
    access.report(clip, "security scope refused");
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
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::filesystem::path file;
        std::exception_ptr error;
        bool unreachable;
    };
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

} // namespace
} // namespace tarnix
