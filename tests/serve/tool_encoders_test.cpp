/*
 * Pins the exact JSON the MCPTools encoders give for values built in memory, with no store or
 * server. Each full comparison parses a literal first, so key order and spacing don't matter, but
 * a missing or additional member fails the test. shotOf and clipOf supply the footage the cases
 * share, and the tests vary the optional fields around it to show which are left out when unset
 * and which are written as null.
 */
#include <gtest/gtest.h>

#include "serve/tool_encoders.h"

namespace tarnix {
namespace {

// The clip ID matches the one clipOf gives, so a shot and a clip passed together agree.
Shot shotOf(std::int64_t id, double start, double end) {
    Shot shot;
    shot.id = ShotID{id};
    shot.clipID = ClipID{3};
    shot.range = {start, end};
    return shot;
}

Clip clipOf() {
    Clip clip;
    clip.id = ClipID{3};
    clip.filename = "A001.mov";
    clip.duration = 60;
    return clip;
}

TEST(ToolEncoders, WritesAPlainHitWithItsTenMembers) {
    // The length is worked out from the shot's range: 5.5 - 2 gives 3.5 seconds. Empty labels are
    // still written as an array, while the other unset values leave no key.
    ShotResult hit(shotOf(7, 2, 5.5), clipOf(), 0.25f, 3.0, std::nullopt, {}, {}, false, {});
    EXPECT_EQ(MCPTools::shotResultJSON(hit), nlohmann::json::parse(R"({"clip":"A001.mov","clipID":3,"clipSeconds":60,
        "end":5.5,"hit":3,"labels":[],"score":0.25,"seconds":3.5,"shot":7,"start":2})"));
}

TEST(ToolEncoders, WritesAHitsExtrasOnlyWhenSet) {
    auto shot = shotOf(7, 2, 6);
    shot.rejected = true;
    // Only this take's shot ID reaches the outer hit's JSON, as 8 in takes; its clip, score and
    // range do not.
    ShotResult take(shotOf(8, 10, 12), clipOf(), 0.1f, std::nullopt, std::nullopt, {}, {}, false, {});
    ShotResult hit(shot, clipOf(), 0.5f, 3.0, TimeRange{2.5, 4}, {"said: hello"}, {"wide"}, true, {take});
    hit.moments = {3, 20};
    hit.weak = true;
    hit.seen = true;
    // The match value and the evidence flag are set but have no key in the expected object, so
    // writing either would fail the comparison.
    hit.match = 0.9f;
    hit.evidence = true;
    EXPECT_EQ(MCPTools::shotResultJSON(hit), nlohmann::json::parse(R"({"clip":"A001.mov","clipID":3,"clipSeconds":60,
        "end":6,"hit":3,"in":2.5,"labels":["wide"],"moments":[3,20],"out":4,"rejected":true,"score":0.5,
        "seconds":4,"seen":true,"shot":7,"start":2,"takes":[8],"weak":true,"why":["said: hello"]})"));
}

TEST(ToolEncoders, WritesCoverageRowsWithTheirMomentAndSearch) {
    MomentCoverage row;
    // The policy's two values come out as limit 2 and takes "all". Nothing is given for angles, so
    // "best" is its default.
    row.moment = {"weddings/vows", "Vows", "exchange of vows", "ceremony", {2, MomentPolicy::Pick::all}, "weddings"};
    row.chapter = "ceremony";
    row.mark = MomentCoverage::Mark::thin;
    row.shots = 3;
    row.seconds = 12.5;
    // A pick names its clip by ID, unlike a hit, whose clip member is the filename. Its in and out
    // come from the pick's own range, not the shot's 1 to 4.
    row.picks = {{shotOf(7, 1, 4), clipOf(), {1.5, 3}, "best take"}};
    row.voices = {"Ana"};
    EXPECT_EQ(MCPTools::coverageJSON(row), nlohmann::json::parse(R"({"angles":0,"answer":null,"cameras":0,
        "chapter":"ceremony","mark":"thin",
        "moment":{"angles":"best","chapter":"ceremony","key":"weddings/vows","limit":2,"name":"Vows",
                  "own":false,"query":"exchange of vows","takes":"all"},
        "picks":[{"clip":3,"in":1.5,"out":3,"shot":7,"why":"best take"}],
        "search":"exchange of vows chapter:ceremony","seconds":12.5,"setups":0,"shots":3,"takes":0,
        "unheard":[],"voices":["Ana"]})"));
    // The moment still has its chapter "ceremony" here. The search loses its chapter filter all
    // the same, because that filter follows the row's chapter.
    row.chapter.reset();
    row.answer = 0.5f;
    // A moment without a pack is written as own; with the pack "weddings" it was false above.
    row.moment.pack.reset();
    auto own = MCPTools::coverageJSON(row);
    EXPECT_EQ(own["search"], "exchange of vows");
    EXPECT_EQ(own["chapter"], nullptr);
    EXPECT_EQ(own["answer"], 0.5);
    EXPECT_EQ(own["moment"]["own"], true);
}

TEST(ToolEncoders, WritesChaptersAlternatesSyncsAndSavedSearches) {
    // Open bounds are written as null, where a hit's unset in and out have no key.
    EXPECT_EQ(MCPTools::chapterJSON({"reception", "Reception", std::nullopt, std::nullopt, 4}),
              nlohmann::json::parse(R"({"end":null,"key":"reception","name":"Reception","shots":4,"start":null})"));
    EXPECT_EQ(MCPTools::chapterJSON({"r", "R", Date{100.5}, Date{200}, 0})["start"], 100.5);
    Alternate angle{Alternate::Kind::angle, shotOf(9, 0, 2), clipOf(), {0.5, 1.5}, 0.75, {"same moment"}, true};
    EXPECT_EQ(MCPTools::alternateJSON(angle), nlohmann::json::parse(R"({"clip":"A001.mov","clipID":3,"current":true,
        "in":0.5,"kind":"angle","out":1.5,"reasons":["same moment"],"score":0.75,"shot":9})"));
    // Both IDs have the same type, so swapping them would still compile: the first is the synced
    // clip, the second its reference.
    ClipSync sync{ClipID{4}, ClipID{3}, 1.5, 1.0001, 0.9, ClipSync::Assigned::user, ClipSync::Basis::timecode};
    EXPECT_EQ(MCPTools::syncJSON(sync), nlohmann::json::parse(R"({"assigned":"user","basis":"timecode","clip":4,
        "confidence":0.9,"offset":1.5,"rate":1.0001,"reference":3})"));
    // The saved search's date is not among the encoded members.
    SavedSearch saved{SavedSearchID{2}, "Dusk", "sunset kind:video", 1, Date{5}};
    EXPECT_EQ(MCPTools::savedSearchJSON(saved),
              nlohmann::json::parse(R"({"id":2,"name":"Dusk","position":1,"query":"sunset kind:video"})"));
}

} // namespace
} // namespace tarnix
