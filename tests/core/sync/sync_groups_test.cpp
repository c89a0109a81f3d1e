/*
 * Checks the arithmetic behind sync groups in two parts, without a studio or store. SyncGroups
 * takes weighted clips, measured edges and hand-set rows and forms groups around one reference.
 * TimecodeSync compares start timecodes, finds the clip whose clock most of a group agrees with,
 * and adds lone clips to a group by timecode alone. Offsets are seconds on the reference's clock
 * throughout.
 */
#include <gtest/gtest.h>

#include <unordered_map>
#include <vector>

#include "core/sync/sync_groups.h"
#include "core/sync/timecode_sync.h"

namespace tarnix {
namespace {

constexpr auto autoAssigned = ClipSync::Assigned::automatic;
constexpr auto audioBasis = ClipSync::Basis::audio;

ClipID id(std::int64_t raw) { return ClipID(raw); }

TEST(SyncGroupsTest, ThreeClipsHangOnTheHeaviestAlongTheirEdges) {
    // An edge gives the second clip's start on the first one's clock, followed by the rate and a
    // score; 0.4 is the lowest score that links. Clip 4 is the heaviest of all, but no edge
    // reaches it, so it neither leads nor joins.
    const auto groups = SyncGroups::groups({{id(1), 10}, {id(2), 30}, {id(3), 20}, {id(4), 50}},
                                           {{id(1), id(2), 5, 1, 0.9}, {id(2), id(3), 2, 1, 0.8}}, {}, 0.4);
    ASSERT_EQ(groups.size(), 1u);
    // Clip 2 leads with weight 30. The edge from 1 to 2 says +5, so seen from 2, clip 1 lies at
    // -5; the edge from 2 to 3 already points away from the reference and keeps its +2.
    const std::vector<ClipSync> expected{
        {id(1), id(2), -5, 1, 0.9, autoAssigned, audioBasis},
        ClipSync::reference(id(2)),
        {id(3), id(2), 2, 1, 0.8, autoAssigned, audioBasis},
    };
    EXPECT_EQ(groups[0], expected);
}

TEST(SyncGroupsTest, WeakEdgesAndUnknownClipsStayApart) {
    // 0.39 is just under the limit of 0.4.
    EXPECT_TRUE(SyncGroups::groups({{id(1), 1}, {id(2), 1}}, {{id(1), id(2), 0, 1, 0.39}}, {}, 0.4).empty());
    // Clip 2 is missing from the clip list, so its edge is ignored however high it scores.
    EXPECT_TRUE(SyncGroups::groups({{id(1), 1}}, {{id(1), id(2), 0, 1, 0.9}}, {}, 0.4).empty());
    // A row set by hand gets no exception: its reference, clip 9, is not in the list either.
    const ClipSync handSet{id(2), id(9), 1, 1, 1, ClipSync::Assigned::user, audioBasis};
    EXPECT_TRUE(SyncGroups::groups({{id(1), 1}, {id(2), 1}}, {}, {handSet}, 0.4).empty());
}

TEST(SyncGroupsTest, EdgeDirectionAndEqualWeights) {
    // Equal weights: the smaller id is the reference.
    auto groups = SyncGroups::groups({{id(7), 1}, {id(8), 1}}, {{id(7), id(8), 2, 1, 1}}, {}, 0.4);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0][1].offset, 2);
    groups = SyncGroups::groups({{id(7), 1}, {id(8), 2}}, {{id(7), id(8), 2, 1, 1}}, {}, 0.4);
    // Clip 8 is now the heavier one and leads, so the same edge is read backwards and its sign
    // flips.
    EXPECT_EQ(groups[0][0].offset, -2);
    EXPECT_EQ(groups[0][0].referenceID, id(8));
}

TEST(SyncGroupsTest, TwoStrongLinksBeatOneWeakEdge) {
    const auto groups =
        SyncGroups::groups({{id(1), 100}, {id(2), 1}, {id(3), 1}},
                           {{id(1), id(3), 10, 1, 0.6}, {id(1), id(2), 4, 1, 1}, {id(2), id(3), 5, 1, 1}}, {}, 0.4);
    ASSERT_EQ(groups.size(), 1u);
    // The direct edge puts clip 3 at 10 with a score of 0.6. The way through clip 2 gives 4 + 5 =
    // 9 with both links at 1, and that is the one used.
    EXPECT_EQ(groups[0][2], (ClipSync{id(3), id(1), 9, 1, 1, autoAssigned, audioBasis}));
}

TEST(SyncGroupsTest, HandSetSyncsSurviveAndChooseTheReference) {
    const ClipSync handSet{id(3), id(1), 4.5, 1.0005, 1, ClipSync::Assigned::user, audioBasis};
    const auto groups =
        SyncGroups::groups({{id(1), 1}, {id(2), 100}, {id(3), 5}}, {{id(2), id(3), 1, 1, 0.9}}, {handSet}, 0.4);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].size(), 3u);
    // Clip 2 weighs 100, but the hand-set row names clip 1, which therefore leads despite its
    // weight of 1.
    EXPECT_EQ(groups[0][0], ClipSync::reference(id(1)));
    // The hand-set row comes out unchanged, with its offset, rate and user mark.
    EXPECT_EQ(groups[0][2], handSet);
    EXPECT_EQ(groups[0][1].referenceID, id(1));
}

SourceTimecode tc(const char* text, std::int64_t num, std::int64_t den, bool drop = false) {
    // The parsed result is dereferenced unchecked, so the text has to be a valid timecode.
    return *SourceTimecode::parse(text, num, den, drop);
}

TEST(TimecodeSyncTest, ClocksCompareOnlyAtTheSameSpeed) {
    struct Case {
        SourceTimecode p;
        SourceTimecode q;
        std::optional<double> offset;
    };
    // The offset is how long after p the clock q starts, taken the short way round midnight:
    // 23:59:50 to 00:00:10 is 20 s. Exactly half a day comes out as +43200 in both directions.
    // Drop-frame timecode keeps pace with real time and compares with 25 fps, whereas non-drop
    // 30000/1001 runs 0.1% slow and gives no offset.
    const Case cases[] = {
        {tc("23:59:50:00", 25, 1), tc("00:00:10:00", 25, 1), 20.0},
        {tc("00:00:00:00", 25, 1), tc("12:00:00:00", 25, 1), 43200.0},
        {tc("12:00:00:00", 25, 1), tc("00:00:00:00", 25, 1), 43200.0},
        {tc("00:00:00:00", 25, 1), tc("00:00:01:00", 30000, 1001, true), 1.001},
        {tc("00:00:00:00", 25, 1), tc("00:00:01:00", 30000, 1001), std::nullopt},
        // A recorder's start in samples runs in real time, to the sample.
        {tc("10:00:00:00", 25, 1), SourceTimecode(1728024000, 48000, 1, false, {}), 0.5},
        {tc("10:00:00:00", 24000, 1001), SourceTimecode(1728024000, 48000, 1, false, {}), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> offset = TimecodeSync::offset(c.p, c.q);
        ASSERT_EQ(offset.has_value(), c.offset.has_value()) << c.q.description();
        if (offset) {
            EXPECT_NEAR(*offset, *c.offset, 1e-6) << c.q.description();
        }
    }
    // Two slow clocks compare over a day of 86486.4 s.
    const std::optional<double> slow =
        TimecodeSync::offset(tc("23:59:59:00", 24000, 1001), tc("00:00:01:00", 30000, 1001));
    ASSERT_TRUE(slow);
    // A timecode second lasts 1.001 s on both clocks, so the two seconds across midnight come to
    // 2.002 s.
    EXPECT_NEAR(*slow, 86486.4 - (86399 * 1.001) + 1.001, 1e-6);
}

std::unordered_map<ClipID, TimecodeSync::Clip> clipsAt(
    const std::vector<std::tuple<std::int64_t, const char*, double>>& list) {
    std::unordered_map<ClipID, TimecodeSync::Clip> clips;
    // All starts are read at 25 fps, and the recording date stays empty until a test sets it.
    for (const auto& [raw, start, duration] : list) clips[id(raw)] = {id(raw), tc(start, 25, 1), duration, {}};
    return clips;
}

TEST(TimecodeSyncTest, AnchorNeedsAStrictMajorityThatOverlaps) {
    const std::vector<ClipSync> pair{ClipSync::reference(id(1)), {id(2), id(1), 10, 1, 0.9, autoAssigned, audioBasis}};
    // The clocks are 10 s apart, just as the sound says, so both clips agree.
    const auto clips = clipsAt({{1, "10:00:00:00", 60}, {2, "10:00:10:00", 60}});
    const auto anchor = TimecodeSync::anchor(pair, clips);
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->anchor.clipID, id(1));
    EXPECT_EQ(anchor->agreeing.size(), 2u);

    std::vector<ClipSync> four = pair;
    four.push_back({id(3), id(1), 100, 1, 0.9, autoAssigned, audioBasis});
    four.push_back({id(4), id(1), 200, 1, 0.9, autoAssigned, audioBasis});
    auto wider = clips;
    wider[id(3)] = {id(3), tc("11:00:00:00", 25, 1), 60, {}};
    wider[id(4)] = {id(4), tc("12:00:00:00", 25, 1), 60, {}};
    // Sound puts clips 3 and 4 at 100 s and 200 s, their clocks at one and two hours. That leaves
    // two of four in agreement, and half is not a majority.
    EXPECT_FALSE(TimecodeSync::anchor(four, wider));
    // 10:01:40 is 100 s after 10:00:00, as heard, which makes it three of four.
    wider[id(3)].timecode = tc("10:01:40:00", 25, 1);
    EXPECT_TRUE(TimecodeSync::anchor(four, wider));
}

// Two recorders with starts to the sample: their sound, heard by
// microphones metres apart, may lie a frame of their readout from their
// clocks, and no further.
TEST(TimecodeSyncTest, RecordersAgreeWithinAFrameOfTheirReadout) {
    std::unordered_map<ClipID, TimecodeSync::Clip> clips;
    clips[id(1)] = {id(1), SourceTimecode(1728000000, 48000, 1, false, {}), 60, {}};
    // 24000 samples later at 48000 a second is 0.5 s. The heard offsets miss that by 0.03, 0.04
    // and 0.06 s, and only the last is too far.
    clips[id(2)] = {id(2), SourceTimecode(1728024000, 48000, 1, false, {}), 60, {}};
    for (const auto& [heard, agrees] : {std::pair{0.53, true}, std::pair{0.46, true}, std::pair{0.56, false}}) {
        const std::vector<ClipSync> pair{ClipSync::reference(id(1)),
                                         {id(2), id(1), heard, 1, 0.9, autoAssigned, audioBasis}};
        const auto anchor = TimecodeSync::anchor(pair, clips);
        // Disagreement may show as no anchor or as fewer than two agreeing clips; both count as
        // false here.
        EXPECT_EQ(anchor && anchor->agreeing.size() == 2u, agrees) << heard;
    }
}

TEST(TimecodeSyncTest, LoneClipsJoinTheGroupTheyOverlap) {
    const std::vector<ClipSync> pair{ClipSync::reference(id(1)),
                                     {id(2), id(1), 10, 1.0001, 0.9, autoAssigned, audioBasis}};
    auto clips =
        clipsAt({{1, "10:00:00:00", 3600}, {2, "10:00:10:00", 3600}, {3, "10:30:00:00", 60}, {4, "20:00:00:00", 60}});
    // Clip 4 starts ten hours in, long after the hour-long clips have ended, and stays out. Clip 2
    // is already in the group and must not be added twice.
    const auto joined = TimecodeSync::attach({pair}, clips, {id(4), id(3), id(2)});
    ASSERT_EQ(joined[0].size(), 3u);
    // 10:30:00 is 1800 s after the reference's start. The row is marked as timecode, with a score
    // of 0.5, to tell it from one that was heard.
    EXPECT_EQ(joined[0][2], (ClipSync{id(3), id(1), 1800, 1, 0.5, autoAssigned, ClipSync::Basis::timecode}));

    // A recording date 14 hours off contradicts 30 minutes of timecode.
    clips[id(1)].recordedAt = Date{0};
    clips[id(3)].recordedAt = Date{14 * 3600};
    EXPECT_EQ(TimecodeSync::attach({pair}, clips, {id(3)})[0].size(), 2u);
}

} // namespace
} // namespace tarnix
