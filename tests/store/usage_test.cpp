/*
 * Tests the figures drawn from a studio's timing log and its footage tables. The first tests write
 * timing rows at chosen offsets from one fixed moment and check which rows come back, in what
 * order and with which details. Repeated searches are worked out from the order, spacing and text
 * of the rows, so exact times matter. The last test builds a small project and checks its totals,
 * including how durations are rounded.
 */
#include <gtest/gtest.h>

#include "domain/base/text.h"
#include "store/clips.h"
#include "store/usage.h"
#include "studio_fixture.h"
#include "support/utc_times.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

using testing::nov14;

struct UsageTest : ::testing::Test {
    StudioFixture studio;
    StudioStore& store = *studio.store;

    // Writes the row directly so that a test sets its time itself. Without a detail the column is
    // NULL.
    void timing(const std::string& action, double at, const std::optional<std::string>& detail = std::nullopt,
                double ms = 1) {
        studio.sql->run("INSERT INTO timing (action, ms, detail, at) VALUES (?, ?, ?, ?)", {action, ms, detail, at});
    }

    // Searches that yield no event have no entry here, so the result can be shorter than the list
    // of searches written.
    std::vector<bool> searchRepeats() {
        std::vector<bool> repeats;
        for (const UsageEvent& event : usageEvents(store, {"search"}, std::nullopt)) repeats.push_back(event.isRepeat);
        return repeats;
    }
};

TEST_F(UsageTest, RecentTimingsAreTheNewestOfOneAction) {
    // The duration equals i, so each returned row can be told apart by its ms value.
    for (int i = 1; i <= 5; ++i) timing("search", nov14 + i, format("q%d", i), i);
    timing("export_stack", nov14 + 6);
    timing("search", nov14 + 7, std::nullopt, 7);
    const auto timings = recentTimings(store, "search", 3);
    // Newest first. The export at +6 lies between the matches but takes none of the three places,
    // and the row without a detail is still returned.
    EXPECT_EQ(timings, (std::vector<RecentTiming>{{7, std::nullopt}, {5, "q5"}, {4, "q4"}}));
}

TEST_F(UsageTest, SearchRepeatsWithinTheWindow) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, std::string>> searches; // seconds after nov14, text
        std::vector<bool> repeats;
    };
    // The limit lies between 599 and 601 seconds. A search is compared with the last non-blank
    // one, so car breaks the chain from beach to beach, while a blank search neither breaks it nor
    // appears: three searches then give two flags.
    const Case cases[] = {
        {"599 s apart", {{0, "beach"}, {599, "beach"}}, {false, true}},
        {"601 s apart", {{0, "beach"}, {601, "beach"}}, {false, false}},
        {"another text between", {{0, "beach"}, {10, "car"}, {20, "beach"}}, {false, false, false}},
        {"a blank search between", {{0, "beach"}, {10, "  "}, {20, "beach"}}, {false, true}},
        {"an empty search", {{0, ""}, {10, "beach"}}, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same moment, so rows left from the case before would mix into
        // this one.
        studio.sql->run("DELETE FROM timing");
        for (const auto& [at, text] : c.searches) timing("search", nov14 + at, text);
        EXPECT_EQ(searchRepeats(), c.repeats);
    }
}

TEST_F(UsageTest, UsageEventsKeepOnlyIndexDetailsAndStartAtSince) {
    timing("search", nov14, "beach");
    timing("index_clip", nov14 + 1, "mov 1080p", 250);
    timing("search", nov14 + 2, "beach");
    timing("export_stack", nov14 + 3, "secret");
    timing("search", nov14 + 4, std::nullopt);

    const auto events = usageEvents(store, {"search", "index_clip", "export_stack"}, std::nullopt);
    // Five rows give four events, because the search without any text is left out.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0], (UsageEvent{"search", Date{nov14}, 1, std::nullopt, false}));
    EXPECT_EQ(events[1], (UsageEvent{"index_clip", Date{nov14 + 1}, 250, "mov 1080p", false}));
    // The text is withheld from the event although it was used to recognise the repeat. Only
    // index_clip keeps its detail.
    EXPECT_EQ(events[2], (UsageEvent{"search", Date{nov14 + 2}, 1, std::nullopt, true}));
    EXPECT_EQ(events[3].detail, std::nullopt);

    // The first search after `since` is never a repeat, whatever came before.
    const auto later = usageEvents(store, {"search"}, Date{nov14 + 1});
    // The search at +2 is the only one left: the one at +0 lies before the start and the one at +4
    // has no text.
    ASSERT_EQ(later.size(), 1u);
    EXPECT_FALSE(later[0].isRepeat);
    EXPECT_TRUE(usageEvents(store, {}, std::nullopt).empty());
}

TEST_F(UsageTest, RecentActionsAreTheLatestBeforeTheMomentInTimeOrder) {
    // The rows are a3, a2, a1 and a0, with a0 exactly at the moment asked about. That moment is
    // excluded, so the latest two are a2 and a1, returned oldest first.
    for (int back = 3; back >= 0; --back) timing(format("a%d", back), nov14 - back);
    const auto actions = recentActions(store, Date{nov14}, 2);
    EXPECT_EQ(actions, (std::vector<TimedAction>{{"a2", 1, Date{nov14 - 2}}, {"a1", 1, Date{nov14 - 1}}}));
}

TEST_F(UsageTest, FootageTotalsByKind) {
    const ProjectID project = studio.addProject();
    auto clip = [&](const std::string& path, const char* kind, double duration, std::optional<std::int64_t> bytes) {
        const ClipID id = studio.addClip(project, path);
        studio.sql->run("UPDATE clip SET kind = ?, duration = ?, bytes = ? WHERE id = ?", {kind, duration, bytes, id});
        return id;
    };
    const ClipID a = clip("/a.mov", "video", 10.4, std::nullopt);
    clip("/b.mov", "video", 10.4, std::nullopt);
    clip("/c.wav", "audio", 5.5, 1000);
    clip("/d.jpg", "photo", 0, std::nullopt);
    studio.sql->run("INSERT INTO shot (clip_id, start, end, keyframe, embedding) VALUES (?, 0, 1, 0, x'')", {a});
    // The id must be read before the next insert, which would replace it.
    const std::int64_t shot = studio.sql->lastInsertRowId();
    studio.sql->run("INSERT INTO stack (project_id, name, position) VALUES (?, 'Selects', 0)", {project});
    const std::int64_t stack = studio.sql->lastInsertRowId();
    // The same shot is placed twice in the stack, and each placement counts as a select.
    for (int i = 0; i < 2; ++i)
        studio.sql->run("INSERT INTO range (stack_id, shot_id, in_s, out_s, position) VALUES (?, ?, 0, 1, ?)",
                        {stack, shot, i});

    Footage expected;
    expected.clips = 4;
    expected.videoClips = 2;
    expected.audioClips = 1;
    expected.photoClips = 1;
    // Each total is rounded from its own unrounded sum: 10.4 + 10.4 = 20.8 gives 21, 5.5 gives 6,
    // and 26.3 gives 26. The parts therefore add up to 27, not to the overall figure.
    expected.seconds = 26;
    expected.videoSeconds = 21;
    expected.audioSeconds = 6;
    expected.bytes = 1000;
    // Counts the clips whose size is known, which tells how much of the footage the byte total
    // covers.
    expected.bytesClips = 1;
    expected.projects = 1;
    expected.stacks = 1;
    expected.selects = 2;
    EXPECT_EQ(footage(store), expected);
    // A studio with no rows must give the default value of every field.
    StudioStore empty(studio.dir / "Empty.sqlite");
    EXPECT_EQ(footage(empty), Footage{});
}

} // namespace
} // namespace tarnix
