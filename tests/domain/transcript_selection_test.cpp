/*
 * Passes the times of two words, a frame length and a clip length to the selection and compares
 * the padded range it returns to within 1e-9 s.
 */
#include <gtest/gtest.h>

#include "domain/editorial/transcript_selection.h"

namespace tarnix {
namespace {

TEST(TranscriptSelection, AddsAirSnapsToFramesAndStaysInTheClip) {
    struct Case {
        const char* name;
        TimeRange first, last;
        double frame, clip;
        TimeRange expected;
    };
    // With 0.04 s frames, 1.00 less 0.1 is 0.90 and drops to frame 22 (0.88), while 2.40 plus 0.15
    // is 2.55 and rises to frame 64 (2.56), so snapping widens the range. A frame or clip length
    // of 0 turns that limit off.
    const Case cases[] = {
        {"two words at 25 fps", {1.00, 1.30}, {2.10, 2.40}, 0.04, 60, {0.88, 2.56}},
        {"either order", {2.10, 2.40}, {1.00, 1.30}, 0.04, 60, {0.88, 2.56}},
        {"start clamps to 0", {0.05, 0.30}, {0.05, 0.30}, 0.04, 60, {0, 0.48}},
        {"end stops at the clip's end", {59.90, 59.95}, {59.90, 59.95}, 0.04, 60, {59.8, 60}},
        {"no frames", {1.00, 1.30}, {1.00, 1.30}, 0, 60, {0.9, 1.45}},
        {"no clip duration", {59.90, 59.95}, {59.90, 59.95}, 0, 0, {59.8, 60.1}},
        {"past the end, a frame long", {70, 71}, {70, 71}, 0.04, 60, {69.88, 69.92}},
        {"past the end, without frames", {70, 71}, {70, 71}, 0, 60, {69.9, 69.91}},
    };
    for (const auto& c : cases) {
        const auto range = TranscriptSelection::range(c.first, c.last, c.frame, c.clip);
        EXPECT_NEAR(range.start, c.expected.start, 1e-9) << c.name;
        EXPECT_NEAR(range.end, c.expected.end, 1e-9) << c.name;
    }
}

} // namespace
} // namespace tarnix
