/*
 * Checks how the two telemetry choices are read, flipped by selector and turned into consent to
 * share usage. Each test puts settings straight into `read`, or leaves it empty for choices not
 * known, and then asks the queries. The tables build a fresh TelemetryChoices for each row, so no
 * row depends on the one before it.
 */
#include "app/launch/telemetry_choices.h"

#include <gtest/gtest.h>

namespace tarnix {
namespace {

// `shown` defaults to true, so a row counts as answered unless it passes false, as the consent
// table does for choices that are on but were never shown.
TelemetrySettings settings(bool usage, bool crashes, bool shown = true) {
    TelemetrySettings made;
    made.usage = usage;
    made.crashes = crashes;
    made.shown = shown;
    return made;
}

TEST(TelemetryChoices, AToggleFlipsOnlyTheChoiceItNames) {
    struct Case {
        TelemetrySettings read;
        std::string_view selector;
        bool checked;
        bool usageAfter;
        bool crashesAfter;
    };
    const Case cases[] = {
        {settings(true, false), "toggleUsageStatistics", true, false, false},
        {settings(true, false), "toggleCrashReports", false, true, true},
        {settings(false, true), "toggleUsageStatistics", false, true, true},
        {settings(false, true), "toggleCrashReports", true, false, false},
    };
    for (const Case& c : cases) {
        TelemetryChoices choices;
        choices.read = c.read;
        EXPECT_EQ(choices.checked(c.selector), c.checked) << c.selector;
        const std::optional<TelemetryChoices::Choice> after = choices.toggled(c.selector);
        // Ends the test on an empty result, since the lines below dereference it.
        ASSERT_TRUE(after) << c.selector;
        EXPECT_EQ(after->usage, c.usageAfter) << c.selector;
        EXPECT_EQ(after->crashes, c.crashesAfter) << c.selector;
    }
}

TEST(TelemetryChoices, UnknownChoicesAndOtherItemsNeitherCheckNorToggle) {
    TelemetryChoices unknown;
    for (std::string_view selector : {"toggleUsageStatistics", "toggleCrashReports"}) {
        // Static, so it goes by the selector alone and holds even while `read` is empty and the
        // two calls below refuse.
        EXPECT_TRUE(TelemetryChoices::toggles(selector));
        EXPECT_FALSE(unknown.checked(selector)) << selector;
        EXPECT_FALSE(unknown.toggled(selector)) << selector;
    }
    // With both choices known and on, a false answer below can come only from the selector.
    TelemetryChoices known;
    known.read = settings(true, true);
    EXPECT_FALSE(TelemetryChoices::toggles("showSettings"));
    EXPECT_FALSE(known.checked("showSettings"));
    EXPECT_FALSE(known.toggled("showSettings"));
}

TEST(TelemetryChoices, SharingStartsOnlyWhenAnAnsweredUsageChoiceTurnsOn) {
    struct Case {
        std::optional<TelemetrySettings> read;
        bool wasConsenting;
        bool consenting;
        bool starts;
    };
    const Case cases[] = {
        {settings(true, false), false, true, true},
        {settings(true, false), true, true, false},
        // Crash reports alone, or a choice never shown, are no consent to
        // share usage.
        {settings(false, true), false, false, false},
        {settings(true, true, false), false, false, false},
        {std::nullopt, false, false, false},
    };
    for (const Case& c : cases) {
        TelemetryChoices choices;
        choices.read = c.read;
        EXPECT_EQ(choices.consenting(), c.consenting);
        // Only the step from no consent to consent counts: with usage on and shown, false before
        // gives true, and true before gives false.
        EXPECT_EQ(choices.startsConsenting(c.wasConsenting), c.starts);
    }
}

} // namespace
} // namespace tarnix
