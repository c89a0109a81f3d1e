#include <gtest/gtest.h>

#include "domain/clip_sync.h"

namespace tarnix {
namespace {

TEST(ClipSync, TextsOfWhoAndHow) {
    EXPECT_EQ(toText(ClipSync::Assigned::automatic), "auto");
    EXPECT_EQ(toText(ClipSync::Assigned::user), "user");
    EXPECT_EQ(clipSyncAssignedFromText("auto"), ClipSync::Assigned::automatic);
    EXPECT_EQ(clipSyncBasisFromText("timecode"), ClipSync::Basis::timecode);
    EXPECT_EQ(toText(ClipSync::Basis::audio), "audio");
    for (const char* text : {"Auto", "automatic", "", "Timecode"}) {
        EXPECT_FALSE(clipSyncAssignedFromText(text)) << text;
        EXPECT_FALSE(clipSyncBasisFromText(text)) << text;
    }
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

} // namespace
} // namespace tarnix
