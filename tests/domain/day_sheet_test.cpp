/*
 * Builds day sheets from small sets of clips and checks the chosen day, the gaps, the camera
 * lanes, the sync groups and the listed parts. Times are offsets in seconds after may1, in UTC.
 * The tests go through sheetOf, which supplies the lane naming and the time zone, so each states
 * just the inputs it is about.
 */
#include <gtest/gtest.h>

#include "domain/coverage/day_sheet.h"
#include "support/utc_times.h"

namespace tarnix {
namespace {

using testing::day;
using testing::hour;
using testing::may1;
using testing::minute;
using testing::utc;

Clip clip(std::int64_t id, std::optional<double> at, double duration = 0, std::string camera = "A",
          MediaKind kind = MediaKind::video) {
    Clip made;
    made.id = ClipID{id};
    if (at) made.recordedAt = Date{may1 + *at};
    made.duration = duration;
    made.cameraModel = std::move(camera);
    made.kind = kind;
    return made;
}

// Names the lane a clip goes to; clips that get the same name share a lane. A clip without a model
// falls back to "Camera".
std::string byModel(const Clip& clip) { return clip.cameraModel.value_or("Camera"); }

// Takes the inputs in another order than DayLayout::sheet, so that those the tests set most often
// come first. The asked day is an offset from may1, and any instant within the day will do. The
// result is empty when no clip has a time.
std::optional<DaySheet> sheetOf(const std::vector<Clip>& clips,
                                const std::unordered_map<ClipID, std::int64_t>& shots = {},
                                std::optional<double> asked = std::nullopt, const std::vector<ClipSync>& sync = {},
                                const std::vector<Chapter>& parts = {}) {
    return DayLayout::sheet(clips, shots, sync, parts, asked ? std::optional<Date>(Date{may1 + *asked}) : std::nullopt,
                            byModel, utc);
}

// Flattens the gaps to start, end, start, end, as offsets from may1, so that a case can list them
// as plain numbers.
std::vector<double> gapsOf(const DaySheet& sheet) {
    std::vector<double> flat;
    for (const DayGap& gap : sheet.gaps) {
        flat.push_back(gap.start.secondsSince1970 - may1);
        flat.push_back(gap.end.secondsSince1970 - may1);
    }
    return flat;
}

TEST(DayLayout, GapsAreMeasuredFromTheLatestEndSoFar) {
    struct Case {
        const char* name;
        std::vector<Clip> clips;
        std::vector<double> gaps;
    };
    // In the first case clip 2 ends at 9:40 and clip 3 starts at 10:10, thirty minutes later, but
    // clip 1 runs until 11:00, so nothing is a gap. In the others the footage ends at 10:00: a
    // start at 10:20 leaves exactly 1200 seconds and counts, 1199 seconds don't.
    const Case cases[] = {
        {"a long clip covers the pause after a short one",
         {clip(1, 9 * hour, 2 * hour), clip(2, 9 * hour + 30 * minute, 10 * minute), clip(3, 10 * hour + 10 * minute)},
         {}},
        {"twenty minutes exactly is a gap",
         {clip(1, 9 * hour, hour), clip(2, 10 * hour + 20 * minute)},
         {10 * hour, 10 * hour + 20 * minute}},
        {"a second less is none", {clip(1, 9 * hour, hour), clip(2, 10 * hour + 20 * minute - 1)}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(gapsOf(*sheetOf(c.clips)), c.gaps) << c.name;
}

TEST(DayLayout, ChoosesTheDayAndCountsUndatedClips) {
    EXPECT_FALSE(sheetOf({}));
    EXPECT_FALSE(sheetOf({clip(1, std::nullopt)}));

    const std::vector<Clip> clips{clip(1, 10 * hour), clip(2, day + 10 * hour), clip(3, day + 11 * hour),
                                  clip(4, std::nullopt), clip(5, 23 * hour + 50 * minute, 20 * minute)};
    // Shots decide, not clips: both days have two clips, and the first wins with 5 shots against 2
    // + 2. Clip 5 is missing from the map and adds none.
    const auto busiest = sheetOf(clips, {{ClipID{1}, 5}, {ClipID{2}, 2}, {ClipID{3}, 2}});
    ASSERT_TRUE(busiest);
    EXPECT_EQ(busiest->day.secondsSince1970, may1);
    EXPECT_EQ(busiest->untimed, 1);
    EXPECT_EQ(busiest->days, (std::vector<Date>{Date{may1}, Date{may1 + day}}));
    // A clip running past midnight stays on the day it started.
    EXPECT_EQ(busiest->end.secondsSince1970, may1 + day + 10 * minute);

    // No clip runs at 15:00 on the second day; the asked time picks its whole day and overrides
    // the busiest one.
    EXPECT_EQ(sheetOf(clips, {}, day + 15 * hour)->day.secondsSince1970, may1 + day);
    EXPECT_EQ(sheetOf(clips, {}, 5 * day)->day.secondsSince1970, may1); // no footage that day: ties take the earlier
    // The asked day is again without footage, and a single shot now breaks the tie for the second
    // day.
    EXPECT_EQ(sheetOf(clips, {{ClipID{2}, 1}}, 5 * day)->day.secondsSince1970, may1 + day);
}

TEST(DayLayout, OrdersLanesAndGroupsSyncedAngles) {
    Clip wide = clip(1, 10 * hour, 60, "Cam 10");
    Clip close = clip(2, 10 * hour, 60, "Cam 2");
    Clip third = clip(3, 10 * hour + 30, 60, "Cam 2");
    Clip sound = clip(4, 10 * hour, 60, "Recorder", MediaKind::audio);
    // The photo gets a duration of 60 on purpose, to show below that the sheet ignores it.
    Clip photo = clip(5, 10 * hour, 60, "Stills", MediaKind::photo);
    const std::vector<Clip> clips{wide, close, third, sound, photo};
    // Each pair names the synced clip first and its reference second. Clips 2 and 5 are pictures
    // and clip 4 is sound, all synced to clip 1, whose id becomes the name of the group.
    const std::vector<ClipSync> sync{{ClipID{2}, ClipID{1}}, {ClipID{4}, ClipID{1}}, {ClipID{5}, ClipID{1}}};

    // The recorder has 500 shots and still has to come last. Cam 2 and Cam 10 have none, so their
    // names decide, with 2 before 10 as numbers; plain text order would put Cam 10 first.
    const auto sheet = sheetOf(clips, {{ClipID{4}, 500}, {ClipID{5}, 3}}, std::nullopt, sync);
    ASSERT_TRUE(sheet);
    std::vector<std::string> lanes;
    for (const DayLane& lane : sheet->lanes) lanes.push_back(lane.name);
    // More shots first; equal totals in file-browser order; sound last.
    EXPECT_EQ(lanes, (std::vector<std::string>{"Stills", "Cam 2", "Cam 10", "Recorder"}));
    EXPECT_TRUE(sheet->lanes.back().audioOnly);
    EXPECT_FALSE(sheet->lanes[1].model); // the model is the lane's name
    EXPECT_EQ(sheet->lanes[0].clips[0].end, sheet->lanes[0].clips[0].start); // a photo has no length

    // The Cam 2 lane holds clips 2 and 3; clip 2 starts thirty seconds earlier and so comes first.
    const DayClip& synced = sheet->lanes[1].clips[0];
    EXPECT_EQ(synced.syncGroup, ClipID{1});
    EXPECT_EQ(sheet->lanes.back().clips[0].syncGroup, ClipID{1}); // sound joins the group of two pictures
    EXPECT_FALSE(sheet->lanes[2].clips[0].syncGroup); // the reference itself
    // One picture synced to a reference makes no group.
    EXPECT_FALSE(sheetOf(clips, {}, std::nullopt, {{ClipID{2}, ClipID{1}}, {ClipID{4}, ClipID{1}}})
                     ->lanes[1]
                     .clips[0]
                     .syncGroup);
}

TEST(DayLayout, ListsThePartsThatOverlapTheFootage) {
    const std::vector<Clip> clips{clip(1, 10 * hour, hour)};
    auto part = [](const std::string& key, std::optional<double> from, std::optional<double> to) {
        return Chapter{key, key, from ? std::optional<Date>(Date{may1 + *from}) : std::nullopt,
                       to ? std::optional<Date>(Date{may1 + *to}) : std::nullopt, 1};
    };
    // The footage runs from 10:00 to 11:00. A part that ends at 10:00 or starts at 11:00 merely
    // touches it and is left out, as is the part without a start. "late" is given before "early",
    // so the expected order shows that parts are sorted by start.
    const std::vector<Chapter> parts{part("late", 10.5 * hour, 12 * hour), part("touching", 9 * hour, 10 * hour),
                                     part("after", 11 * hour, 12 * hour), part("early", 9 * hour, 10.5 * hour),
                                     part("open", std::nullopt, 12 * hour)};
    std::vector<std::string> kept;
    const auto sheet = sheetOf(clips, {}, std::nullopt, {}, parts);
    for (const Chapter& chapter : sheet->parts) kept.push_back(chapter.key);
    EXPECT_EQ(kept, (std::vector<std::string>{"early", "late"}));
}

} // namespace
} // namespace tarnix
