/*
 * Checks how CameraMotion turns a pair of grey pictures into a shift, a run of shifts into rates,
 * and rates into words such as pan, handheld or locked. The tests follow that path: measure()
 * compares pictures drawn by texture(), summary() condenses hand-written steps, classify() picks
 * the words, and labels() gets them from a map of stored values. The later stages get literal
 * inputs instead of the output of the stage before, so a failure points to one stage. Many cases
 * sit in pairs on either side of a limit, so moving a threshold means moving its pair here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "domain/footage/camera_motion.h"

namespace tarnix {
namespace {

using Words = std::vector<std::string>;
using Luma = std::vector<std::uint8_t>;

// Noise that never repeats, drawn with the content shifted by (right, down)
// pixels; it stays within 28..227 so that brightening it never clips.
Luma texture(int width, int height, int right = 0, int down = 0) {
    // The cast applies to width first, so the product is formed in size_t and not in int.
    Luma pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Hashes the position within the content, not within the picture: with right = 6, the
            // pixel at x = 10 gets the value that the unshifted picture has at x = 4. Near the
            // border x - right can be negative; the cast to unsigned wraps it in a defined way, so
            // the newly exposed edge is filled with noise too.
            auto seed =
                static_cast<std::uint32_t>(x - right) * 73856093U ^ static_cast<std::uint32_t>(y - down) * 19349663U;
            seed = (seed ^ (seed >> 13)) * 0x5bd1e995U;
            // The remainder is 0..199, which the offset lifts to 28..227.
            pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(28 + (seed >> 8) % 200);
        }
    return pixels;
}

TEST(CameraMotion, MeasureRefusesPicturesItCannotCompare) {
    struct Case {
        const char* name;
        Luma earlier;
        Luma later;
        std::int64_t width;
        std::int64_t height;
    };
    // The first two cases miss by one pixel in a single dimension. In the two length cases 128 *
    // 72 = 9216 pixels meet a buffer or a stated size of 128 * 71 = 9088. The uniform pair has
    // matching sizes, so its lack of detail is what gets it refused.
    const Case cases[] = {
        {"too narrow", texture(31, 18), texture(31, 18), 31, 18},
        {"too low", texture(32, 17), texture(32, 17), 32, 17},
        {"lengths differ", texture(128, 72), texture(128, 71), 128, 72},
        {"not width x height", texture(128, 72), texture(128, 72), 128, 71},
        {"uniform", Luma(128 * 72, 90), Luma(128 * 72, 90), 128, 72},
    };
    for (const Case& c : cases) EXPECT_FALSE(CameraMotion::measure(c.earlier, c.later, c.width, c.height)) << c.name;
}

TEST(CameraMotion, TextureOfDeviationSixIsTooFlat) {
    // Alternating columns 6 apart from the mean have a deviation of exactly 6.
    Luma stripes(128 * 72);
    // The mean is 100. The width is even, so the parity of i is also that of the column and the
    // rows line up as vertical stripes.
    for (std::size_t i = 0; i < stripes.size(); ++i) stripes[i] = i % 2 == 0 ? 94 : 106;
    EXPECT_FALSE(CameraMotion::measure(stripes, stripes, 128, 72));
}

TEST(CameraMotion, MeasuresAShiftOfTheContent) {
    const auto still = CameraMotion::measure(texture(128, 72), texture(128, 72), 128, 72);
    ASSERT_TRUE(still);
    // Only the sub-pixel fractions, each within half a pixel, can move it.
    EXPECT_NEAR(still->dx, 0, 0.5 / 128);
    EXPECT_NEAR(still->dy, 0, 0.5 / 72);
    EXPECT_NEAR(still->zoom, 0, 0.01);

    // A positive shift goes right and a negative one goes up. Results are fractions of the
    // picture's size: 6 / 128 is about 0.047 and -3 / 72 about -0.042.
    const auto moved = CameraMotion::measure(texture(128, 72), texture(128, 72, 6, -3), 128, 72);
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->dx, 6.0 / 128, 0.5 / 128);
    EXPECT_NEAR(moved->dy, -3.0 / 72, 0.5 / 72);
    EXPECT_NEAR(moved->zoom, 0, 0.01);
    EXPECT_NEAR(moved->turn, 0, 0.01);
}

TEST(CameraMotion, RejectsMatchesCostingEighteen) {
    // Every pixel of the later picture 18 brighter costs exactly 18 at the
    // true displacement, and no other displacement costs less.
    const Luma earlier = texture(128, 72);
    Luma brighter = earlier;
    // The brightest texture value, 227, becomes 245, so the cast back to 8 bits never wraps.
    for (auto& pixel : brighter) pixel = static_cast<std::uint8_t>(pixel + 18);
    EXPECT_FALSE(CameraMotion::measure(earlier, brighter, 128, 72));
    // One level less is accepted, which places the limit between 17 and 18, with 18 itself
    // refused.
    Luma lighter = earlier;
    for (auto& pixel : lighter) pixel = static_cast<std::uint8_t>(pixel + 17);
    EXPECT_TRUE(CameraMotion::measure(earlier, lighter, 128, 72));
}

TEST(CameraMotion, SummarisesStepsAsRates) {
    // A lone step is refused even with a usable interval, and two steps are refused when the
    // interval, by which the rates are divided, is 0.
    EXPECT_FALSE(CameraMotion::summary({CameraMotion::Step{}}, 0.5));
    EXPECT_FALSE(CameraMotion::summary({CameraMotion::Step{}, CameraMotion::Step{}}, 0));

    // The middle value stands for the run: for zoom 0.004 / 0.5 = 0.008, where a mean would give
    // about 0.0027. Pan also flips the sign, since content drifting left means a camera turning
    // right: -0.02 becomes 0.02 / 0.5 = 0.04.
    const std::vector<CameraMotion::Step> steps{
        {-0.01, 0.001, 0.004, 0.3, 0.003}, {-0.02, 0.0, 0.004, 0.2, 0.003}, {-0.03, -0.001, -0.004, 0.1, 0.003}};
    const auto summary = CameraMotion::summary(steps, 0.5);
    ASSERT_TRUE(summary);
    EXPECT_DOUBLE_EQ(summary->pan, 0.04);
    EXPECT_DOUBLE_EQ(summary->tilt, 0);
    EXPECT_DOUBLE_EQ(summary->zoom, 0.008);
    // The first and last steps each lie (0.01, 0.001) away from the middle one, (-0.02, 0); the
    // length of that departure is divided by 0.5 like the other rates.
    EXPECT_NEAR(summary->shake, std::hypot(0.01, 0.001) / 0.5, 1e-12);
    EXPECT_EQ(summary->steps, 3);
    EXPECT_EQ(summary->panAgree, 1);
    EXPECT_EQ(summary->tiltAgree, 0); // within the dead zone
    // Two of the three zooms share the sign of the result; -0.004 is the one against it.
    EXPECT_DOUBLE_EQ(summary->zoomAgree, 2.0 / 3);
    EXPECT_DOUBLE_EQ(summary->turn, 0.006);
    EXPECT_EQ(summary->turnAgree, 1);
}

TEST(CameraMotion, ClassifiesSummariesIntoWords) {
    // The agreement shares stay at 1, so the words in the table depend on the step count and the
    // four rates. The braces fill Summary by position, so this line must follow the order of its
    // fields.
    const auto summary = [](std::int64_t steps, double pan, double tilt, double zoom, double shake) {
        return CameraMotion::Summary{pan, tilt, zoom, shake, steps, 1, 1, 1, 0, 0};
    };
    struct Case {
        const char* name;
        CameraMotion::Summary summary;
        Words words;
    };
    // Neighbouring rows differ in little: 9 steps earn no pan and 10 do, a pan of 0.011 is a pan
    // over 12 steps but passes for locked over 4, and a zoom of 0.005 is still locked where 0.006
    // is not. NaN fails every ordered comparison, so it earns no word, not even locked.
    const Case cases[] = {
        {"too few steps to pan", summary(9, 0.2, 0, 0, 0), {}},
        {"pan", summary(10, 0.2, 0, 0, 0), {"pan"}},
        {"a tie goes to pan", summary(10, 0.05, -0.05, 0, 0), {"pan"}},
        {"tilt", summary(10, 0.01, 0.03, 0, 0), {"tilt"}},
        {"push", summary(6, 0, 0, 0.03, 0), {"push"}},
        {"pull", summary(6, 0, 0, -0.03, 0), {"pull"}},
        {"handheld after pan", summary(12, 0.2, 0, 0, 0.02), {"pan", "handheld"}},
        {"pan is not locked", summary(12, 0.011, 0, 0, 0.01), {"pan"}},
        {"locked", summary(4, 0.011, 0, 0.005, 0.005), {"locked"}},
        {"zoom too large to be locked", summary(4, 0.011, 0, 0.006, 0.005), {}},
        {"NaN earns nothing", summary(12, NAN, NAN, NAN, NAN), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(CameraMotion::classify(c.summary), c.words) << c.name;
    // These are the numbers of the pull row, but an agreement of 0.75 is too low to earn the word.
    CameraMotion::Summary weakPull = summary(6, 0, 0, -0.03, 0);
    weakPull.zoomAgree = 0.75;
    EXPECT_EQ(CameraMotion::classify(weakPull), Words{});
}

TEST(CameraMotion, LabelsOfStoredValues) {
    const std::map<std::string, double> panning{{"pan", 0.2},    {"tilt", 0},        {"zoom", 0},
                                                {"shake", 0.03}, {"move_steps", 12}, {"pan_agree", 0.9}};
    const std::map<std::string, double> still{{"pan", 0}, {"tilt", 0}, {"zoom", 0}, {"shake", 0}};
    struct Case {
        const char* name;
        std::map<std::string, double> values;
        std::optional<std::string> framing;
        // nullopt means that the values cannot be judged; an empty list means that they were
        // judged and earned no word.
        std::optional<Words> words;
    };
    // Aerial framing removes pan and handheld but keeps locked. A missing step count merely
    // withholds the pan, whereas a missing shake or an infinite step count voids the whole answer.
    const Case cases[] = {
        {"stored summary", panning, std::nullopt, Words{"pan", "handheld"}},
        {"aerial inside longer text", panning, "wide aerial shot", Words{}},
        {"capital Aerial is not matched", panning, "Aerial", Words{"pan", "handheld"}},
        {"aerial keeps locked", still, "aerial", Words{"locked"}},
        {"no steps stored",
         {{"pan", 0.2}, {"tilt", 0}, {"zoom", 0}, {"shake", 0}, {"pan_agree", 1}},
         std::nullopt,
         Words{}},
        {"no shake", {{"pan", 0.2}, {"tilt", 0}, {"zoom", 0}}, std::nullopt, std::nullopt},
        {"steps beyond any count",
         {{"pan", 0}, {"tilt", 0}, {"zoom", 0}, {"shake", 0}, {"move_steps", INFINITY}},
         std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(CameraMotion::labels(c.values, c.framing), c.words) << c.name;
}

} // namespace
} // namespace tarnix
