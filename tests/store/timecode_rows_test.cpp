#include <gtest/gtest.h>

#include "store/clips.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

// A clip row's timecode is taken only at a rate a camera writes: any other
// rate reads as no timecode, which every later label and sync can handle.
TEST(TimecodeRows, ARateNoCameraWritesReadsAsNoTimecode) {
    struct Case {
        const char* name;
        std::int64_t rateNum;
        std::int64_t rateDen;
        const char* label; // nullptr: no timecode
    };
    const Case cases[] = {
        {"29.97 drop-frame", 30000, 1001, "00:00:01;00"},
        {"25", 25, 1, "00:00:01:05"},
        {"high speed 240", 240, 1, "00:00:00:30"},
        {"numerator 2^60", std::int64_t{1} << 60, 1, nullptr},
        {"denominator 2^40", 25, std::int64_t{1} << 40, nullptr},
        {"a frame every ten seconds", 1, 10, nullptr},
        {"just above 1000 a second", 1'000'000'001, 1'000'000, nullptr},
        {"negative", -25, -1, nullptr},
    };
    StudioFixture studio;
    const ProjectID project = studio.addProject();
    for (const Case& c : cases) {
        const ClipID id = studio.addClip(project, std::string("/m/") + c.name + ".mov");
        studio.sql->run(
            "UPDATE clip SET tc_start_frames = 30, tc_rate_num = ?, tc_rate_den = ?, tc_drop = 1 WHERE id = ?",
            {c.rateNum, c.rateDen, id});
        const std::optional<Clip> read = clip(*studio.store, id);
        ASSERT_TRUE(read.has_value()) << c.name;
        EXPECT_TRUE(read->timecodeRead) << c.name;
        if (c.label == nullptr) {
            EXPECT_EQ(read->timecode, std::nullopt) << c.name;
        } else {
            ASSERT_TRUE(read->timecode.has_value()) << c.name;
            EXPECT_EQ(read->timecode->description(), c.label) << c.name;
        }
    }
}

} // namespace
} // namespace tarnix
