/*
 * Checks that clips are opened by their stored path and that trouble opening one is logged once
 * per clip. Opening by path does not need the file to exist, whereas scopedURL for a folder does.
 * Which clips were already reported is remembered by each ClipAccess object, not by the process.
 */
#include <gtest/gtest.h>

#include "core/footage/clip_access.h"
#include "footage_fixture.h"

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
    // Any bytes will do as the bookmark: the result is the path that was passed in.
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
    // The log may hold lines from earlier tests, so growth is counted instead of a total.
    const std::size_t before = testing::loggedIn("access").size();
    access.report(clip, "security scope refused");
    // A different message for the same clip is dropped as well: the clip decides, not the text.
    access.report(clip, "bookmark unusable (gone); re-add the file through the app");
    const std::vector<std::string> lines = testing::loggedIn("access");
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back(), "clip 9 C0042.MP4: security scope refused");
    // Another access (another open studio) logs it again.
    ClipAccess().report(clip, "security scope refused");
    EXPECT_EQ(testing::loggedIn("access").size(), before + 2);
}

} // namespace
} // namespace tarnix
