#include <gtest/gtest.h>

#include <optional>
#include <unordered_map>
#include <vector>

#include "core/coverage/same_moment_shots.h"
#include "support/search_entries.h"

namespace tarnix {
namespace {

using testing::indexOf;
using testing::shotEntry;

ClipSync onClock(std::int64_t clip, std::int64_t reference, double offset, double rate = 1) {
    ClipSync row = ClipSync::reference(ClipID{clip});
    row.referenceID = ClipID{reference};
    row.offset = offset;
    row.rate = rate;
    return row;
}

std::unordered_map<ClipID, ClipSync> rowsOf(const std::vector<ClipSync>& rows) {
    std::unordered_map<ClipID, ClipSync> byClip;
    for (const ClipSync& row : rows) byClip[row.clipID] = row;
    return byClip;
}

std::vector<std::int64_t> clipsOf(const std::vector<Angle>& angles) {
    std::vector<std::int64_t> clips;
    for (const Angle& angle : angles) clips.push_back(angle.clip.id.raw);
    return clips;
}

// Clip 1 (shot 10 at 20..30) on clock 1; clips 12 and 7 start 5 s later,
// clip 12 at half rate; clip 9 records sound only; clip 4 is on another
// clock; clip 5 has no row.
TEST(SameMomentShotsTest, OtherPictureClipsOfTheClockComeInClipOrderWithTheRangeCarriedOver) {
    std::vector<IndexEntry> entries{shotEntry(1, 10, {20, 30}),   shotEntry(12, 120, {0, 10}),
                                    shotEntry(12, 121, {10, 60}), shotEntry(7, 70, {0, 40}),
                                    shotEntry(7, 71, {40, 100}),  shotEntry(9, 90, {0, 100}),
                                    shotEntry(4, 40, {0, 100}),   shotEntry(5, 50, {0, 100})};
    entries[5].clip.kind = MediaKind::audio;
    const SameMoments moments(indexOf(entries),
                              rowsOf({ClipSync::reference(ClipID{1}), onClock(12, 1, 5, 0.5), onClock(7, 1, 5),
                                      onClock(9, 1, 0), ClipSync::reference(ClipID{4})}));

    const std::vector<Angle> found = moments.sameMomentShots(ShotID{10});
    EXPECT_EQ(clipsOf(found), (std::vector<std::int64_t>{7, 12}));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].shot.id, ShotID{70});
    EXPECT_EQ(found[0].range, (TimeRange{15, 25}));
    EXPECT_EQ(found[1].shot.id, ShotID{121});
    EXPECT_EQ(found[1].range, (TimeRange{30, 50}));

    // A given range replaces the shot's own; one reaching past a clip's ends
    // is clamped to it, and one wholly past them leaves the clip out.
    const std::vector<Angle> early = moments.sameMomentShots(ShotID{10}, TimeRange{0, 10});
    ASSERT_EQ(clipsOf(early), (std::vector<std::int64_t>{7, 12}));
    EXPECT_EQ(early[0].range, (TimeRange{0, 5}));
    const std::vector<Angle> late = moments.sameMomentShots(ShotID{10}, TimeRange{98, 110});
    ASSERT_EQ(clipsOf(late), (std::vector<std::int64_t>{7}));
    EXPECT_EQ(late[0].range, (TimeRange{93, 100}));
    EXPECT_EQ(late[0].shot.id, ShotID{71});
}

TEST(SameMomentShotsTest, NothingForShotsOffTheIndexOrOffAnyClockOrWithOnlySoundBesideThem) {
    std::vector<IndexEntry> entries{shotEntry(1, 10, {0, 10}), shotEntry(2, 20, {0, 10}), shotEntry(3, 30, {0, 10})};
    entries[1].clip.kind = MediaKind::audio;
    const SameMoments moments(indexOf(entries), rowsOf({ClipSync::reference(ClipID{1}), onClock(2, 1, 0)}));
    EXPECT_TRUE(moments.sameMomentShots(ShotID{99}).empty());
    EXPECT_TRUE(moments.sameMomentShots(ShotID{30}).empty());
    EXPECT_TRUE(moments.sameMomentShots(ShotID{10}).empty());
}

TEST(SameMomentShotsTest, TheShotHoldingTheMidpointElseTheMostOverlapIsPicked) {
    // Clip 2's shots: 20 at 0..10, 21 at 10..14, 22 at 16..20 and 23 at
    // 24..28; the range on clip 1 lands unchanged on clip 2.
    const std::vector<IndexEntry> entries{shotEntry(1, 10, {0, 100}), shotEntry(2, 20, {0, 10}),
                                          shotEntry(2, 21, {10, 14}), shotEntry(2, 22, {16, 20}),
                                          shotEntry(2, 23, {24, 28})};
    const SameMoments moments(indexOf(entries), rowsOf({ClipSync::reference(ClipID{1}), onClock(2, 1, 0)}));
    struct Case {
        TimeRange range;
        std::optional<std::int64_t> shot;
    };
    for (const Case& c : std::vector<Case>{
             {{8, 12}, 21}, // the midpoint on shot 20's end is shot 21's start
             {{12, 20}, 22}, // the midpoint on a start
             {{13, 17}, 21}, // in the gap, 1 s over each: the earlier
             {{13.5, 17.5}, 22}, // in the gap, more over the later
             {{21, 23}, std::nullopt}, // in a gap touching no shot
         }) {
        const std::vector<Angle> found = moments.sameMomentShots(ShotID{10}, c.range);
        if (!c.shot) {
            EXPECT_TRUE(found.empty()) << c.range.start;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.range.start;
        EXPECT_EQ(found[0].shot.id.raw, *c.shot) << c.range.start;
        // The range stays the carried one, not cut to the shot.
        EXPECT_EQ(found[0].range, c.range);
    }
}

} // namespace
} // namespace tarnix
