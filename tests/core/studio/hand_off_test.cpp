/*
 * Checks the folder of hand-off files: which old files pruning takes away, and what name a new
 * file gets. Ages are set through modification dates relative to one fixed moment that is passed
 * in, so the real clock plays no part. Links are included because pruning must remove the link and
 * not what it points at.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "core/studio/file_dates.h"
#include "core/studio/hand_off.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const Date handOffNow{1'700'000'000};

// The stream closes at the end of its statement, before the date is set, so the write cannot move
// it again.
void writeAged(const fs::path& file, double ageSeconds) {
    std::ofstream(file) << "<xml/>";
    ASSERT_TRUE(setModificationDate(file, Date{handOffNow.secondsSince1970 - ageSeconds}));
}

TEST(HandOff, PruningRemovesOnlyHandOffFilesOlderThanADay) {
    TempDir dir;
    const fs::path folder = dir / ".handoff";
    fs::create_directories(folder);
    // Everything a link points at lies outside the folder and must stay.
    const fs::path outside = dir / "Timelines";
    fs::create_directories(outside);
    std::ofstream(outside / "cut.xml") << "mine";
    // The link's age is read through to its target, so this ten-day-old date is what makes the
    // link itself old enough to go.
    ASSERT_TRUE(setModificationDate(outside, Date{handOffNow.secondsSince1970 - 10 * 86'400}));
    fs::create_directory_symlink(outside, folder / "tarnix-link");
    fs::create_symlink(dir / "nothing", folder / "tarnix-dangling");

    // Exactly 86,400 seconds stays and one second more goes. The extension makes no difference,
    // but the name must start with the prefix: my-cut.xml stays at thirty days.
    const struct {
        const char* name;
        double age;
        bool stays;
    } cases[] = {
        {"tarnix-1-aaaaaaaa.xml", 86'400, true},
        {"tarnix-2-bbbbbbbb.xml", 86'401, false},
        {"tarnix-3-cccccccc.fcpxml", 30 * 86'400, false},
        {"my-cut.xml", 30 * 86'400, true},
    };
    for (const auto& c : cases) writeAged(folder / c.name, c.age);

    HandOff::prune(folder, handOffNow);
    for (const auto& c : cases) EXPECT_EQ(fs::exists(folder / c.name), c.stays) << c.name;
    // symlink_status looks at the link itself. A plain exists would follow it, and would call the
    // dangling link below missing although it is there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "tarnix-link")));
    EXPECT_TRUE(fs::exists(outside / "cut.xml"));
    EXPECT_TRUE(fs::exists(fs::symlink_status(folder / "tarnix-dangling"))) << "a date that cannot be read keeps it";
}

TEST(HandOff, ANewFileGetsAFreshNameInAFolderMadeForIt) {
    TempDir dir;
    const fs::path folder = dir / "root" / ".handoff";
    // Old enough and rightly named, but outside the folder, so that pruning in the wrong place
    // would show.
    writeAged(dir / "tarnix-outside.xml", 30 * 86'400);

    const fs::path first = HandOff::newFile("xml", folder, handOffNow);
    // Three quarters of a second later is still the same whole second, so just the eight hex
    // digits tell the two names apart.
    const fs::path second = HandOff::newFile("xml", folder, Date{handOffNow.secondsSince1970 + 0.75});
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(first.parent_path(), folder);
    EXPECT_TRUE(std::regex_match(first.filename().string(), std::regex(R"(tarnix-1700000000-[0-9a-f]{8}\.xml)")))
        << first;
    EXPECT_TRUE(std::regex_match(second.filename().string(), std::regex(R"(tarnix-1700000000-[0-9a-f]{8}\.xml)")));
    EXPECT_NE(first, second);
    // Just a name is handed out; writing the file is left to the caller.
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(dir / "tarnix-outside.xml")) << "only the folder given is pruned";

    // An extension cannot lead the name out of the folder.
    EXPECT_EQ(HandOff::newFile("/../../x", folder, handOffNow).parent_path(), folder);
}

} // namespace
} // namespace tarnix
