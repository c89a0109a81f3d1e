/*
 * Checks the viewer's state on its own, with no widgets or player: marks and hints, trims,
 * looping, preview position, alternates and timecode text. Most tests first show a result through
 * takeResult, since marks and loops refer to the shot on show. Taking another result, a select or
 * a preview parks the marks under their shot's id, and showing that shot again brings them back.
 * Times are in seconds on the clip, and the bench's 0.04-s frame decides where marks land.
 */
#include "app/viewer/viewer_state.h"

#include <gtest/gtest.h>

namespace tarnix {
namespace {

// A 12-s clip at 25 frames a second whose shots are 0–2, 2–10 and 10–12 s.
struct StateBench {
    Clip clip;
    std::vector<Shot> shots;
    ViewerState state;

    // Shot ids follow the list from 1, so shots[1], the 2–10 s shot used in most tests, has id 2.
    // The shots meet without gaps and fill the clip.
    StateBench() {
        clip.id = ClipID{1};
        clip.duration = 12;
        clip.kind = MediaKind::video;
        for (const TimeRange range : {TimeRange{0, 2}, TimeRange{2, 10}, TimeRange{10, 12}}) {
            Shot shot;
            shot.id = ShotID{static_cast<std::int64_t>(shots.size() + 1)};
            shot.clipID = clip.id;
            shot.range = range;
            shots.push_back(shot);
        }
        state.setFrameDuration(0.04);
    }

    // Without a hit range the result has no hint. Moments are set after construction, and their
    // presence widens the hint to the whole shot.
    ShotResult result(std::size_t shot, double hit, std::optional<TimeRange> hitRange = std::nullopt,
                      std::vector<double> moments = {}) const {
        ShotResult made(shots[shot], clip, 1, hit, hitRange, {}, {}, false, {});
        made.moments = std::move(moments);
        return made;
    }
};

TEST(ViewerState, TheMarkedRangeNeverSwapsItsPoints) {
    StateBench bench;
    ViewerState& state = bench.state;
    struct Case {
        std::optional<double> in;
        std::optional<double> out;
        std::optional<TimeRange> hint;
        TimeRange marked;
    };
    // A missing point is filled from the hint, or from the shot when there is no hint. If the pair
    // then runs backwards, the whole shot is used: an in at 9 with a hint ending at 8 gives 2–10,
    // as do marks of 7 and 4. An in at 6 with the same hint gives 6–8.
    const Case cases[] = {
        {9, std::nullopt, TimeRange{5, 8}, {2, 10}},
        {std::nullopt, std::nullopt, std::nullopt, {2, 10}},
        {std::nullopt, std::nullopt, TimeRange{5, 8}, {5, 8}},
        {6, std::nullopt, TimeRange{5, 8}, {6, 8}},
        {4, 7, TimeRange{5, 8}, {4, 7}},
        {7, 4, std::nullopt, {2, 10}},
    };
    for (const Case& row : cases) {
        // A result whose hit is the hint, shown afresh.
        state.takeResult(std::nullopt, std::nullopt);
        state.takeResult(bench.result(1, 5, row.hint), std::nullopt);
        // Sets both points outright, so marks parked by the previous row cannot leak into this
        // one.
        state.setMarks(row.in, row.out);
        EXPECT_EQ(state.markedRange(), row.marked);
        EXPECT_EQ(state.loopRange(), row.marked) << "a result loops its marked range";
    }
    state.takeResult(std::nullopt, std::nullopt);
    // With nothing shown there is no shot to fall back on, so both ranges are empty.
    EXPECT_FALSE(state.markedRange());
    EXPECT_FALSE(state.loopRange());
}

TEST(ViewerState, AShotShownAgainTakesUpTheMarksItWasLeftWith) {
    StateBench bench;
    ViewerState& state = bench.state;
    // takeResult returns true when the shot was already on show, and false for a new shot or for
    // none.
    EXPECT_FALSE(state.takeResult(bench.result(1, 5, TimeRange{4, 6}), std::nullopt));
    EXPECT_EQ(state.hintPoints(), (TimeRange{4, 6})) << "a hit without moments hints its own range";
    state.setMarks(3, 7);

    EXPECT_FALSE(state.takeResult(bench.result(0, 1, std::nullopt, {0.5, 1.5}), std::nullopt));
    // Marks of 3 and 7 are parked under the shot just left, and this one starts without any.
    EXPECT_FALSE(state.inPoint());
    EXPECT_FALSE(state.outPoint());
    EXPECT_EQ(state.hintPoints(), (TimeRange{0, 2})) << "a hit of moments hints the whole shot";

    EXPECT_FALSE(state.takeResult(bench.result(1, 5, TimeRange{4, 6}), std::nullopt));
    EXPECT_EQ(state.inPoint(), 3);
    EXPECT_EQ(state.outPoint(), 7);

    // The same shot found at another moment keeps its marks; its hint moves.
    EXPECT_TRUE(state.takeResult(bench.result(1, 8, TimeRange{7.5, 9}), std::nullopt));
    EXPECT_EQ(state.inPoint(), 3);
    EXPECT_EQ(state.hintPoints(), (TimeRange{7.5, 9}));

    // A range given is the marks, whatever was parked.
    EXPECT_TRUE(state.takeResult(bench.result(1, 8), TimeRange{2.5, 3.5}));
    EXPECT_EQ(state.inPoint(), 2.5);
    EXPECT_EQ(state.outPoint(), 3.5);
    // This hit came without a range, so the hint from the earlier hit is gone as well.
    EXPECT_FALSE(state.hintPoints());

    // Marks cleared on a shot forget what was parked for it.
    state.clearMarks();
    // Leaving the shot is when marks would be parked. After clearMarks there are none, and the
    // older entry for the shot must not survive either, or showing it again would revive them.
    EXPECT_FALSE(state.takeResult(std::nullopt, std::nullopt));
    EXPECT_FALSE(state.pendingMarks().contains(bench.shots[1].id));
    EXPECT_FALSE(state.takeResult(bench.result(1, 5), std::nullopt));
    EXPECT_FALSE(state.inPoint());
}

TEST(ViewerState, APointSetPastTheOtherDropsIt) {
    struct Case {
        const char* what;
        bool out;
        double point;
        std::optional<double> in;
        std::optional<double> outPoint;
    };
    // Each row starts from marks at 3 and 7. The new point always stands and the other gives way,
    // also when they are equal, since in and out at 7 would enclose nothing.
    const Case cases[] = {
        {"an in before the out keeps it", false, 4, 4, 7},
        {"an in on the out drops it", false, 7, 7, std::nullopt},
        {"an in past the out drops it", false, 9, 9, std::nullopt},
        {"an out after the in keeps it", true, 5, 3, 5},
        {"an out on the in drops it", true, 3, std::nullopt, 3},
        {"an out before the in drops it", true, 1, std::nullopt, 1},
    };
    for (const Case& row : cases) {
        // A fresh bench for each row, because a dropped point would change the start of the next.
        StateBench bench;
        ViewerState& state = bench.state;
        state.takeResult(bench.result(1, 5), std::nullopt);
        state.setMarks(3, 7);
        if (row.out)
            state.markOut(row.point);
        else
            state.markIn(row.point);
        EXPECT_EQ(state.inPoint(), row.in) << row.what;
        EXPECT_EQ(state.outPoint(), row.outPoint) << row.what;
    }
}

TEST(ViewerState, ASelectOrAPreviewShownParksTheMarksAndComesWithoutAny) {
    using Show = void (*)(StateBench&);
    // Lambdas without captures convert to plain function pointers, so both ways of leaving a
    // result run through the same checks.
    const Show shows[] = {
        [](StateBench& bench) {
            bench.state.showSelect(StackItem{Range{}, bench.clip, bench.shots[0]});
        },
        [](StateBench& bench) {
            bench.state.startPreviewing({{bench.clip, {1, 2}, bench.shots[0]}}, 0);
        },
    };
    for (const Show show : shows) {
        StateBench bench;
        ViewerState& state = bench.state;
        state.takeResult(bench.result(1, 5, TimeRange{4, 6}), std::nullopt);
        state.setMarks(3, 7);
        show(bench);
        EXPECT_FALSE(state.current());
        EXPECT_FALSE(state.inPoint());
        EXPECT_FALSE(state.outPoint());
        EXPECT_FALSE(state.hintPoints());
        // Both points are parked under the shot of the result, not under the shot now shown. The
        // hint is not kept with them.
        EXPECT_EQ(state.pendingMarks().at(bench.shots[1].id), (ViewerState::Marks{3, 7}));
    }
}

TEST(ViewerState, AStoppedPreviewWatchesNothing) {
    StateBench bench;
    ViewerState& state = bench.state;
    state.startPreviewing({{bench.clip, {1, 2}, bench.shots[0]}, {bench.clip, {5, 8}, bench.shots[1]}}, 0);
    // The boundary is for item 0 and lies half a frame before its out: 2 − 0.04 / 2 = 1.98 s.
    state.watchPreviewBoundary({0, 1.98});
    state.watchPreviewEnd(0);
    state.stopPreviewing();
    EXPECT_FALSE(state.isPreviewing());
    // A boundary or end observer left behind could act on a preview that is already over, so
    // stopping clears both.
    EXPECT_FALSE(state.preview().boundary);
    EXPECT_FALSE(state.preview().endObserver);
}

TEST(ViewerState, AMarkLandsOnTheFrameOnScreen) {
    StateBench bench;
    ViewerState& state = bench.state;
    struct Case {
        bool out;
        double now;
        double point;
    };
    state.takeResult(bench.result(1, 5), std::nullopt);
    // An in takes the start of the frame on screen and an out its end. 2.05 s lies in frame 51,
    // giving 51 × 0.04 = 2.04 for an in and 52 × 0.04 = 2.08 for an out. 2.0399 is just short of
    // frame 51 and counts as that frame, so a rounding error in the player's time doesn't mark one
    // frame early. Times before the clip give 0.
    const Case cases[] = {
        {false, 2.05, 2.04}, {true, 2.05, 2.08}, {false, 2.0399, 2.04}, {true, 11.99, 12}, {false, -1, 0},
    };
    for (const Case& row : cases) EXPECT_NEAR(state.markPoint(row.out, row.now), row.point, 1e-9) << row.now;
    ShotResult photo = bench.result(1, 5);
    photo.clip.kind = MediaKind::photo;
    state.takeResult(photo, std::nullopt);
    EXPECT_EQ(state.markPoint(true, 2.05), 2.05) << "a photo has no frames";
}

// Marks on a shown select trim it: never shorter than a tenth of a second,
// never before the clip's start nor past its end.
TEST(ViewerState, MarksOnAShownSelectTrimItWithinTheClip) {
    StateBench bench;
    StackItem select;
    select.clip = bench.clip;
    select.shot = bench.shots[1];
    select.range.range = {3, 8};
    struct Case {
        bool out;
        double point;
        TimeRange trim;
    };
    // The select is 3–8 s. An in at 7.95 or 9 stops at 8 − 0.1 = 7.9, and an out at 3.02 or 1
    // stops at 3 + 0.1 = 3.1. The outer limits are the clip's 0 and 12 s, not the shot's 2 and 10,
    // so a trim may reach beyond its shot.
    const Case cases[] = {
        {false, 4, {4, 8}}, {false, 7.95, {7.9, 8}}, {false, 9, {7.9, 8}}, {false, -2, {0, 8}},
        {true, 6, {3, 6}},  {true, 3.02, {3, 3.1}},  {true, 1, {3, 3.1}},  {true, 15, {3, 12}},
    };
    for (const Case& row : cases) {
        const TimeRange trim = trimmedSelect(select, row.out, row.point);
        EXPECT_NEAR(trim.start, row.trim.start, 1e-9) << row.out << " at " << row.point;
        EXPECT_NEAR(trim.end, row.trim.end, 1e-9) << row.out << " at " << row.point;
    }
}

TEST(ViewerState, LoopingStartsOverAtTheEndOfTheLoop) {
    StateBench bench;
    ViewerState& state = bench.state;
    state.takeResult(bench.result(1, 5), std::nullopt);
    state.setMarks(3, 4);
    EXPECT_FALSE(state.loopRestart(4.5)) << "not looping";
    state.startLooping();
    EXPECT_FALSE(state.loopRestart(3.99));
    // The end itself already restarts the loop. A time well past it does too, so a late report
    // from the player still leads back to the in at 3.
    EXPECT_EQ(state.loopRestart(4), 3);
    EXPECT_EQ(state.loopRestart(9), 3);
}

TEST(ViewerState, AnElapsedTimeOfThePreviewFallsOnItsItem) {
    StateBench bench;
    ViewerState& state = bench.state;
    state.startPreviewing({{bench.clip, {1, 2}, bench.shots[0]},
                           {bench.clip, {5, 8}, bench.shots[1]},
                           {bench.clip, {10, 10.5}, bench.shots[2]}},
                          0);
    struct Case {
        double elapsed;
        int index;
        double offset;
    };
    // The items last 1, 3 and 0.5 s, so they begin at 0, 1 and 4 s of the preview. 3.9 s is 2.9 s
    // into the second item, and exactly 1 s already belongs to it. Times past the total of 4.5 s
    // stay at the end of the last item, and negative ones at the start of the first.
    const Case cases[] = {{0, 0, 0}, {0.5, 0, 0.5}, {1, 1, 0}, {3.9, 1, 2.9}, {4.2, 2, 0.2}, {9, 2, 0.5}, {-1, 0, 0}};
    for (const Case& row : cases) {
        const auto [index, offset] = state.previewAt(row.elapsed);
        EXPECT_EQ(index, row.index) << row.elapsed;
        EXPECT_NEAR(offset, row.offset, 1e-9) << row.elapsed;
    }
    EXPECT_EQ(state.previewBefore(0), 0);
    // The lengths of the items before index 2 add up: 1 + 3 = 4.
    EXPECT_EQ(state.previewBefore(2), 4);
    EXPECT_EQ(state.previewBefore(7), 4.5) << "past the last item counts them all";
}

TEST(ViewerState, TheAlternateShownIsTheOneMarkedCurrent) {
    StateBench bench;
    ViewerState& state = bench.state;
    const auto alternate = [&](std::size_t shot, bool isCurrent) {
        Alternate made;
        made.shot = bench.shots[shot];
        made.clip = bench.clip;
        made.range = bench.shots[shot].range;
        made.isCurrent = isCurrent;
        return made;
    };
    state.takeAlternates({alternate(0, false), alternate(1, false), alternate(2, true)});
    // The current alternate is chosen by its flag, wherever it stands in the list.
    EXPECT_EQ(state.alternateIndex(), 2);
    state.takeAlternates({alternate(0, false), alternate(1, false)});
    EXPECT_EQ(state.alternateIndex(), 0) << "none current: the first";
    state.pickAlternate(1);
    // The list now has two entries, so 2 is one past the end. Neither it nor −1 changes the pick
    // of 1.
    state.pickAlternate(2);
    state.pickAlternate(-1);
    EXPECT_EQ(state.alternateIndex(), 1) << "a pick outside the list is passed over";
}

TEST(ViewerState, TheReadoutCountsFramesOrTheSourceTimecode) {
    Clip clip;
    clip.duration = 3600;
    const double ntsc = 1001.0 / 30000;
    // Without a source timecode, frames are counted from zero at the rate rounded to a whole
    // number: at 30000/1001 the 30th frame reads as one second, although it comes slightly later.
    EXPECT_EQ(timecodeText(clip, 30 * ntsc, ntsc), "00:00:01:00");
    EXPECT_EQ(timecodeText(clip, 29 * ntsc, ntsc), "00:00:00:29");
    // 3725.5 s is 1 h 2 min 5 s, and the half second is 12.5 frames, cut down to 12.
    EXPECT_EQ(timecodeText(clip, 3725.5, 0.04), "01:02:05:12");
    EXPECT_EQ(timecodeText(clip, -3, 0.04), "00:00:00:00");
    clip.timecode = SourceTimecode(0, 30000, 1001, true, SourceTimecode::Origin::container);
    // 60.06 s is 1800 frames. Drop-frame counting skips the labels 00 and 01 at this minute, so
    // the frame reads 02, with a semicolon before it.
    EXPECT_EQ(timecodeText(clip, 60 * 1.001, ntsc), "00:01:00;02");
    // The start is given in frames: 25 × 3600 × 10 is ten hours. 1.48 s adds 37 frames, one second
    // and 12.
    clip.timecode = SourceTimecode(25 * 3600 * 10, 25, 1, false, SourceTimecode::Origin::container);
    EXPECT_EQ(timecodeText(clip, 1.48, 0.04), "10:00:01:12");
    // A recorder's start kept in samples reads at 25 frames a second.
    clip.timecode = SourceTimecode(1728024000, 48000, 1, false, SourceTimecode::Origin::container);
    // 1728024000 / 48000 is 36000.5 s, ten hours and half a second, and 12.5 frames are cut to 12.
    // With 0.02 s more, 0.52 × 25 gives 13. The frame duration of 1/30 passed in does not set the
    // count here.
    EXPECT_EQ(timecodeText(clip, 0, 1.0 / 30), "10:00:00:12");
    EXPECT_EQ(timecodeText(clip, 0.02, 1.0 / 30), "10:00:00:13");
}

} // namespace
} // namespace tarnix
