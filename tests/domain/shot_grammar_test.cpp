/*
 * Turns free query text into shot cues and then scores how well a shot fits one of them. Queries
 * yield an ordered list of cues. The fit takes a single cue with the measured face size, the
 * motion and the named camera moves, and answers 1 for a match, -1 for a contradiction and 0 when
 * nothing can be said. The cases sit in tables, so a changed threshold or wording shows up as a
 * changed row.
 */
#include <gtest/gtest.h>

#include "domain/search/shot_grammar.h"

namespace tarnix {
namespace {

using Cue = ShotGrammar::Cue;

TEST(ShotGrammar, CuesOfQueries) {
    struct Case {
        const char* query;
        std::vector<Cue> cues;
    };
    // The lists compare in order, and that order is not the query's: "tilt up then close up" gives
    // closeUp before tilt. A more specific phrase swallows its parts, so "extreme close-up" leaves
    // no closeUp and "whip pan" gives fast without pan. Whole words count, so "closeups" gives
    // nothing.
    const Case cases[] = {
        {"A Close-Up, please!", {Cue::closeUp}},
        {"extreme close-up of hands", {Cue::extremeCloseUp}},
        {"slow push in on the couple", {Cue::push}},
        {"wide establishing shot", {Cue::wide}},
        {"handheld pan", {Cue::handheld}},
        {"whip pan", {Cue::fast}},
        {"medium", {}},
        {"tilt up then close up", {Cue::closeUp, Cue::tilt}},
        {"closeup closeup", {Cue::closeUp}},
        {"extreme close up extreme close up", {Cue::extremeCloseUp}},
        {"PANNING shaky", {Cue::pan, Cue::handheld}},
        {"closeups", {}},
        {"ECU", {Cue::extremeCloseUp}},
        {"static\xC2\xA0shot", {Cue::still}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ShotGrammar::cues(c.query), c.cues) << c.query;
}

TEST(ShotGrammar, FitByFaceSizeAndMotion) {
    struct Case {
        Cue cue;
        std::optional<double> faceSize, motion;
        int fit;
    };
    // An absent measure gives 0. So does a face size of 0, which would otherwise pass as a very
    // small face and earn wide a 1. Several rows probe a bound: 0.08 is already too large for
    // wide, while 0.55 is enough for extremeCloseUp.
    const Case cases[] = {
        {Cue::extremeCloseUp, 0.6, {}, 1},
        {Cue::extremeCloseUp, 0.2, {}, -1},
        {Cue::extremeCloseUp, 0.4, {}, 0},
        {Cue::extremeCloseUp, 0, {}, 0},
        {Cue::extremeCloseUp, {}, {}, 0},
        {Cue::extremeCloseUp, 0.55, {}, 1},
        {Cue::closeUp, 0.3, {}, 1},
        {Cue::closeUp, 0.14, {}, -1},
        {Cue::closeUp, 0.2, {}, 0},
        {Cue::medium, 0.2, {}, 1},
        {Cue::medium, 0.4, {}, 0},
        {Cue::medium, 0.5, {}, -1},
        {Cue::medium, 0.1, {}, 0},
        {Cue::medium, 0.35, {}, 0},
        {Cue::medium, 0.45, {}, -1},
        {Cue::wide, 0, {}, 0},
        {Cue::wide, 0.05, {}, 1},
        {Cue::wide, 0.3, {}, -1},
        {Cue::wide, 0.08, {}, 0},
        {Cue::fast, {}, 0.15, 1},
        {Cue::fast, {}, 0.03, -1},
        {Cue::fast, {}, 0.1, 0},
        {Cue::fast, {}, {}, 0},
        {Cue::still, {}, 0.01, 1},
        {Cue::still, {}, 0.1, -1},
        {Cue::still, {}, 0.04, 0},
        {Cue::still, {}, {}, 0},
        {Cue::handheld, {}, 0.05, 1},
        {Cue::handheld, {}, 0.005, -1},
        {Cue::handheld, {}, 0.2, 0},
        {Cue::pan, {}, 0.5, 0},
        {Cue::push, {}, 0.001, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShotGrammar::fit(c.cue, c.faceSize, c.motion, std::nullopt), c.fit)
            << toText(c.cue) << " face " << c.faceSize.value_or(-1) << " motion " << c.motion.value_or(-1);
}

TEST(ShotGrammar, FitByCameraMoves) {
    using Moves = std::vector<std::string>;
    struct Case {
        Cue cue;
        Moves moves;
        int fit;
    };
    // An empty list still counts as present: still gets 0 from it, though a motion of 0.1 with no
    // list gave -1 above. Names match by exact case, so "Pull" earns pull nothing.
    const Case cases[] = {
        {Cue::still, {"locked"}, 1},      {Cue::still, {"pan"}, -1},         {Cue::still, {}, 0},
        {Cue::handheld, {"locked"}, -1},  {Cue::handheld, {"pan"}, 0},       {Cue::handheld, {"handheld", "pan"}, 1},
        {Cue::pan, {"locked", "pan"}, 1}, {Cue::pan, {"locked", "tilt"}, 0}, {Cue::pull, {"Pull"}, 0},
        {Cue::fast, {"locked"}, 1},
    };
    for (const Case& c : cases)
        // The moves overrule the motion measure (0.5) when they are present,
        // except for fast, which reads the motion alone.
        EXPECT_EQ(ShotGrammar::fit(c.cue, 0.2, 0.5, c.moves), c.fit) << toText(c.cue) << " " << c.moves.size();
}

TEST(ShotGrammar, CueTable) {
    EXPECT_EQ(ShotGrammar::title(Cue::still), "locked off");
    EXPECT_EQ(ShotGrammar::title(Cue::extremeCloseUp), "extreme close-up");
    EXPECT_TRUE(ShotGrammar::isMovement(Cue::still));
    EXPECT_FALSE(ShotGrammar::isMovement(Cue::fast));
    for (Cue cue : ShotGrammar::allCues) EXPECT_EQ(shotGrammarCueFromText(toText(cue)), cue);
    // Reading back is exact: the spellings a query may use are refused here.
    EXPECT_FALSE(shotGrammarCueFromText("CloseUp"));
    EXPECT_FALSE(shotGrammarCueFromText("close-up"));
}

} // namespace
} // namespace tarnix
