#include <gtest/gtest.h>

#include "domain/footage/file_stamp.h"

namespace tarnix {
namespace {

constexpr double noon = 1714564800; // 2024-05-01T12:00:00Z

TEST(FileStamp, ChangedOnlyWhenTheSizeOrMoreThanATimeRoundingOrZoneShiftMoved) {
    struct Case {
        const char* name;
        FileStamp stored;
        FileStamp seen;
        bool changed;
    };
    const Case cases[] = {
        {"the same", {100, noon}, {100, noon}, false},
        {"grown", {100, noon}, {101, noon}, true},
        {"rewritten at the same size", {100, noon}, {100, noon + 60}, true},
        {"FAT's two-second rounding", {100, noon}, {100, noon + 2}, false},
        {"read in another time zone", {100, noon}, {100, noon - 5 * 3600}, false},
        {"another zone and another size", {100, noon}, {90, noon - 5 * 3600}, true},
        {"an hour and a half later", {100, noon}, {100, noon + 5400}, true},
        {"whole hours past any zone", {100, noon}, {100, noon + 15 * 3600}, true},
        {"stored before times were kept", {100, std::nullopt}, {100, noon}, false},
        {"stored before times were kept, grown", {100, std::nullopt}, {200, noon}, true},
        {"stored without a size", {std::nullopt, noon}, {100, noon + 60}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(changedSince(c.stored, c.seen), c.changed) << c.name;
}

TEST(FileStamp, SettledOnceOldEnoughOrUnchangedOverTheHold) {
    const Date now{noon};
    struct Case {
        const char* name;
        FileStamp seen;
        std::optional<FileStamp> earlier;
        double since;
        bool settled;
    };
    const Case cases[] = {
        {"written long ago", {100, noon - 60}, std::nullopt, 0, true},
        {"just written, first look", {100, noon - 1}, std::nullopt, 0, false},
        {"unchanged over the hold", {100, noon - 1}, FileStamp{100, noon - 1}, 2, true},
        {"unchanged, looked at too soon", {100, noon - 1}, FileStamp{100, noon - 1}, 1, false},
        {"grown since the last look", {200, noon - 1}, FileStamp{100, noon - 3}, 2, false},
        {"dated ahead of this clock, standing still", {100, noon + 600}, FileStamp{100, noon + 600}, 2, true},
        {"dated ahead of this clock, first look", {100, noon + 600}, std::nullopt, 0, false},
        {"no time to tell by", {100, std::nullopt}, std::nullopt, 0, true},
    };
    for (const Case& c : cases) EXPECT_EQ(settled(c.seen, c.earlier, c.since, now, 30, 2), c.settled) << c.name;
}

} // namespace
} // namespace tarnix
