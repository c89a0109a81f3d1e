/*
 * Checks the sharing settings, install identity, pending report and crash queue that the telemetry
 * functions keep in a studio database. Each fixture test gets its own studio, changes it through
 * the store functions or raw SQL, then reads it back by the other route, so that both the returned
 * values and the stored row are checked. The identity is made by the first settings read, which is
 * why the tests look at the column before and after that call.
 */
#include <regex>

#include <gtest/gtest.h>

#include "domain/base/random_uuid.h"
#include "store/telemetry.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

// regex_match needs the whole text to fit, so extra characters around an identifier fail. Only
// lowercase hex passes, with 4 opening the third group and 8, 9, a or b opening the fourth.
bool isVersion4UUID(const std::string& text) {
    static const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    return std::regex_match(text, form);
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct TelemetryTest : ::testing::Test {
    StudioFixture studio;
    // The reference is bound from studio, so studio has to stay declared before it.
    StudioStore& store = *studio.store;
};

TEST(RandomUUID, IsAFreshVersion4Text) {
    const std::string first = randomUUID();
    EXPECT_TRUE(isVersion4UUID(first)) << first;
    EXPECT_NE(first, randomUUID());
}

TEST_F(TelemetryTest, NewStudioSharesByDefaultAndKeepsOneInstallIdentity) {
    EXPECT_EQ(studio.text("SELECT install_id FROM studio"), "null");
    const TelemetrySettings first = telemetry(store);
    EXPECT_TRUE(isVersion4UUID(first.install)) << first.install;
    EXPECT_TRUE(first.usage);
    EXPECT_TRUE(first.crashes);
    EXPECT_FALSE(first.shown);
    EXPECT_EQ(first.sentThrough, std::nullopt);
    EXPECT_EQ(studio.text("SELECT install_id FROM studio"), first.install);
    EXPECT_EQ(telemetry(store), first);
}

TEST_F(TelemetryTest, IdentityStoredByAnotherProcessIsNeverReplaced) {
    studio.sql->run("UPDATE studio SET install_id = 'stored elsewhere'");
    EXPECT_EQ(telemetry(store).install, "stored elsewhere");
    EXPECT_EQ(studio.text("SELECT install_id FROM studio"), "stored elsewhere");
}

TEST_F(TelemetryTest, MissingStudioRowGivesDefaultsAndAnUnstoredIdentity) {
    studio.sql->run("DELETE FROM studio");
    const TelemetrySettings settings = telemetry(store);
    EXPECT_TRUE(settings.usage && settings.crashes && !settings.shown);
    EXPECT_TRUE(isVersion4UUID(settings.install));
    // With no row to hold it, the identity cannot persist, so a second read makes another one.
    EXPECT_NE(telemetry(store).install, settings.install);
    EXPECT_EQ(telemetryPending(store), std::nullopt);
    EXPECT_FALSE(installReported(store));
}

TEST_F(TelemetryTest, SharingChoicesAndReportStateAreKept) {
    setTelemetry(store, false, true);
    setUsageSentThrough(store, "2026-12-01");
    TelemetrySettings settings = telemetry(store);
    EXPECT_FALSE(settings.usage);
    EXPECT_TRUE(settings.crashes);
    // Nothing here sets shown directly: saving a sharing choice is what turns it on.
    EXPECT_TRUE(settings.shown);
    EXPECT_EQ(settings.sentThrough, "2026-12-01");
    setUsageSentThrough(store, std::nullopt);
    EXPECT_EQ(telemetry(store).sentThrough, std::nullopt);

    setTelemetryPending(store, "{\"day\":1}");
    EXPECT_EQ(telemetryPending(store), "{\"day\":1}");
    setTelemetryPending(store, std::nullopt);
    EXPECT_EQ(studio.text("SELECT telemetry_pending FROM studio"), "null");
    EXPECT_EQ(telemetryPending(store), std::nullopt);

    EXPECT_FALSE(installReported(store));
    setInstallReported(store);
    EXPECT_TRUE(installReported(store));
}

TEST_F(TelemetryTest, CrashQueueKeepsTheTenNewest) {
    for (int i = 1; i <= 12; ++i) holdCrash(store, bytesOf("report " + std::to_string(i)), Date{double(i)});
    const auto held = heldCrashes(store);
    ASSERT_EQ(held.size(), 10u);
    for (std::size_t i = 0; i < held.size(); ++i) {
        // Ids run from 1 to 12 and the two oldest are gone, so index 0 holds id 3 and index 9
        // holds id 12.
        EXPECT_EQ(held[i].id, static_cast<std::int64_t>(i) + 3);
        EXPECT_EQ(held[i].body, bytesOf("report " + std::to_string(i + 3)));
    }

    dropHeldCrash(store, 5);
    EXPECT_EQ(heldCrashes(store).size(), 9u);
    // Without id 5 the list starts 3, 4, 6, which puts 6 at index 2.
    EXPECT_EQ(heldCrashes(store)[2].id, 6);
    // No id means the whole queue is dropped.
    dropHeldCrash(store, std::nullopt);
    EXPECT_TRUE(heldCrashes(store).empty());

    holdCrash(store, {}, Date{0});
    ASSERT_EQ(heldCrashes(store).size(), 1u);
    EXPECT_EQ(heldCrashes(store)[0].body, Bytes{});
}

} // namespace
} // namespace tarnix
