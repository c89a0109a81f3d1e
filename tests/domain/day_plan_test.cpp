/*
 * Checks how DayPlan picks one day from chapters and turns it into labelled parts with a few clips
 * each. The helpers build chapters and clips from offsets in seconds after may1, and plan gets utc
 * so that day boundaries don't depend on the machine. Labels rest on sharedLeadingWords, which is
 * tested by itself first.
 */
#include <gtest/gtest.h>

#include "domain/coverage/day_plan.h"
#include "support/utc_times.h"

namespace tarnix {
namespace {

using testing::hour;
using testing::may1;
using testing::utc;
// 2024-05-01 00:00 UTC.

Chapter chapter(const std::string& name, double from, double to, std::int64_t shots = 1) {
    return Chapter{name, name, Date{may1 + from}, Date{may1 + to}, shots};
}

Clip clipAt(std::int64_t id, std::optional<double> at) {
    Clip clip;
    clip.id = ClipID{id};
    if (at) clip.recordedAt = Date{may1 + *at};
    return clip;
}

TEST(DayPlan, SharedLeadingWordsLeaveOneWordOfEachName) {
    struct Case {
        std::vector<std::string> names;
        std::string shared;
    };
    // Sharing stops before a name's last word, so "Morning" and "Morning walk" share nothing and
    // two equal names still keep "Ceremony". A single name has nothing to share with and stays
    // whole.
    const Case cases[] = {
        {{"Day 1 Morning", "Day 1 Evening"}, "Day 1 "},
        {{"Morning", "Morning walk"}, ""},
        {{"Ceremony", "Reception"}, ""},
        {{"Day 2 Ceremony", "Day 2 Ceremony"}, "Day 2 "},
        {{"Day 1 Morning"}, ""},
        {{"Day  a", "Day  b"}, "Day  "}, // the empty word between two spaces is a word
    };
    for (const Case& c : cases) EXPECT_EQ(DayPlan::sharedLeadingWords(c.names), c.shared) << c.names.front();
}

TEST(DayPlan, PlansTheBusiestDayWithLabelsAndSpreadClips) {
    std::vector<Clip> clips;
    for (std::int64_t i = 0; i < 10; ++i) clips.push_back(clipAt(i + 1, 9 * hour + i * 60));
    clips.push_back(clipAt(99, std::nullopt));
    clips.push_back(clipAt(50, 12 * hour)); // the boundary of two touching chapters
    // Day 1 wins by shots, 10 + 30 = 40 against 39. The chapter without an end has 100 but doesn't
    // count. Evening is listed first, yet the parts come back in order of time.
    const std::vector<Chapter> chapters{
        chapter("Day 1 Evening", 12 * hour, 13 * hour, 10),
        chapter("Day 1 Morning", 9 * hour, 12 * hour, 30),
        chapter("Day 2 Morning", 33 * hour, 34 * hour, 39), // a lighter day
        Chapter{"open", "Open", Date{may1}, std::nullopt, 100},
    };
    const auto parts = DayPlan::plan(chapters, clips, 4, utc);
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 2u);
    EXPECT_EQ((*parts)[0].label, "Morning");
    EXPECT_EQ((*parts)[1].label, "Evening");
    // Eleven members, four shown: indexes 0, 2, 5 and 8.
    EXPECT_EQ((*parts)[0].clips, (std::vector<ClipID>{ClipID{1}, ClipID{3}, ClipID{6}, ClipID{9}}));
    // Clip 50 sits at 12:00, the end of Morning and the start of Evening, and belongs to both: it
    // is also Morning's eleventh member.
    EXPECT_EQ((*parts)[1].clips, std::vector<ClipID>{ClipID{50}});
    EXPECT_EQ((*parts)[1].chapter, chapters[0]);

    EXPECT_TRUE(DayPlan::plan(chapters, clips, 0, utc)->front().clips.empty());
}

TEST(DayPlan, ALonePartNeedsHalfAnHourAndEqualDaysTakeTheEarlier) {
    // A single part has to last 1800 seconds; two parts of 300 seconds each are enough for a plan.
    EXPECT_FALSE(DayPlan::plan({chapter("A", 10 * hour, 10 * hour + 1799)}, {}, 4, utc));
    EXPECT_TRUE(DayPlan::plan({chapter("A", 10 * hour, 10 * hour + 1800)}, {}, 4, utc));
    EXPECT_EQ(
        DayPlan::plan({chapter("A", 10 * hour, 10 * hour + 300), chapter("B", 11 * hour, 11 * hour + 300)}, {}, 4, utc)
            ->size(),
        2u);
    EXPECT_FALSE(DayPlan::plan({Chapter{"a", "A", std::nullopt, Date{may1}, 3}}, {}, 4, utc));

    // Both days have 30 shots, and the later one is listed first so that input order can't produce
    // the expected answer.
    const auto tie = DayPlan::plan(
        {chapter("Later", 34 * hour, 35 * hour, 30), chapter("Earlier", 9 * hour, 10 * hour, 30)}, {}, 4, utc);
    ASSERT_TRUE(tie);
    EXPECT_EQ(tie->front().label, "Earlier");
}

} // namespace
} // namespace tarnix
