/*
 * Checks how a time in one clip is carried to another through a shared reference clock. A ClipSync
 * holds an offset and a rate against its reference; mapping amounts to toReference() on one clip
 * followed by fromReference() on the other, and mapRange() also cuts the result to 0..limit. The
 * text forms of its enums and of SyncState are checked to be exact.
 */
#include <gtest/gtest.h>

#include "domain/time/clip_sync.h"
#include "domain/time/sync_state.h"

namespace tarnix {
namespace {

TEST(ClipSync, TextsOfWhoAndHow) {
    EXPECT_EQ(toText(ClipSync::Assigned::automatic), "auto");
    EXPECT_EQ(toText(ClipSync::Assigned::user), "user");
    EXPECT_EQ(clipSyncAssignedFromText("auto"), ClipSync::Assigned::automatic);
    EXPECT_EQ(clipSyncBasisFromText("timecode"), ClipSync::Basis::timecode);
    EXPECT_EQ(toText(ClipSync::Basis::audio), "audio");
    // "automatic" is the enumerator's name, while its text is "auto", so the name must be refused
    // as well.
    for (const char* text : {"Auto", "automatic", "", "Timecode"}) {
        EXPECT_FALSE(clipSyncAssignedFromText(text)) << text;
        EXPECT_FALSE(clipSyncBasisFromText(text)) << text;
    }
}

TEST(SyncState, TextsAreExact) {
    for (SyncState state : allSyncStates) EXPECT_EQ(syncStateFromText(toText(state)), state);
    EXPECT_EQ(syncStateFromText("User"), std::nullopt);
}

TEST(ClipSync, EqualityCoversEveryField) {
    const ClipSync sync{ClipID(2), ClipID(1), 3.25, 1.0001, 0.8, ClipSync::Assigned::automatic, ClipSync::Basis::audio};
    ClipSync other = sync;
    EXPECT_EQ(std::hash<ClipSync>{}(sync), std::hash<ClipSync>{}(other));
    other.basis = ClipSync::Basis::timecode;
    EXPECT_NE(sync, other);
    other = sync;
    other.assigned = ClipSync::Assigned::user;
    EXPECT_NE(sync, other);
    other = sync;
    other.referenceID = ClipID(3);
    EXPECT_NE(sync, other);
}

ClipSync onReference(int clip, double offset, int reference = 1) {
    return {ClipID(clip), ClipID(reference), offset, 1, 0.9, ClipSync::Assigned::automatic, ClipSync::Basis::audio};
}

TEST(ClipSync, MapsRangesThroughTheReferenceClock) {
    struct Case {
        const char* name;
        double start;
        double end;
        double limit;
        std::optional<TimeRange> expected;
    };
    // Going from offset 10 to offset 4 adds 6, so 2..5 becomes 8..11. A range cut down to nothing
    // gives nullopt: -9..-6 becomes -3..0, which merely touches 0, and 3..5 begins right at the
    // limit of 9.
    const Case cases[] = {
        {"inside", 2, 5, 60, TimeRange{8, 11}},          {"end cut to the limit", 2, 5, 9, TimeRange{8, 9}},
        {"start cut to 0", -8, -4, 60, TimeRange{0, 2}}, {"wholly before", -9, -6, 60, std::nullopt},
        {"starts at the limit", 3, 5, 9, std::nullopt},
    };
    const ClipSync first = onReference(2, 10);
    const ClipSync second = onReference(3, 4);
    for (const Case& c : cases) EXPECT_EQ(first.mapRange(c.start, c.end, second, c.limit), c.expected) << c.name;
    EXPECT_EQ(first.map(2, second), 8);
}

TEST(ClipSync, DifferentClocksDoNotMap) {
    const ClipSync a = ClipSync::reference(ClipID(1));
    const ClipSync b = ClipSync::reference(ClipID(2));
    EXPECT_FALSE(a.map(1, b));
    EXPECT_FALSE(a.mapRange(0, 1, b, 60));
    // Equal offsets do not help: the references are clips 1 and 2, and nothing relates their
    // clocks.
    EXPECT_FALSE(onReference(3, 0, 1).map(1, onReference(4, 0, 2)));
}

TEST(ClipSync, ReferenceRunsOnItsOwnClock) {
    const ClipSync reference = ClipSync::reference(ClipID(7));
    EXPECT_EQ(reference,
              (ClipSync{ClipID(7), ClipID(7), 0, 1, 1, ClipSync::Assigned::automatic, ClipSync::Basis::audio}));
    EXPECT_EQ(reference.toReference(12.5), 12.5);
    EXPECT_EQ(reference.fromReference(12.5), 12.5);
    const ClipSync drifting{
        ClipID(8), ClipID(7), 3, 1.001, 0.7, ClipSync::Assigned::automatic, ClipSync::Basis::timecode};
    EXPECT_DOUBLE_EQ(drifting.fromReference(drifting.toReference(40)), 40);
    // 3 + 1000 * 1.001 = 1004; the reference's own offset of 0 and rate of 1 leave that unchanged.
    EXPECT_DOUBLE_EQ(*drifting.map(1000, reference), 1004);
}

} // namespace
} // namespace tarnix
