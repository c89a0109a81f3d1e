/*
 * Estimates how the camera moved between two luma pictures and condenses the steps of a shot into
 * motion words. measure matches textured patches on a grid, first on half-size pictures and then
 * at full size, fits one similarity transform to the matches and reads a Step from it. summary
 * takes medians over the steps and divides them by the interval, and classify holds the resulting
 * rates against the thresholds in Cuts. labels enters later in this chain: it rebuilds a Summary
 * from stored values and passes it to classify. No state is kept between calls.
 */
#include "domain/footage/camera_motion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "domain/base/hashing.h"
#include "domain/base/statistics.h"
#include "domain/people/similarity_transform.h"

namespace tarnix::CameraMotion {
namespace {

double medianOrZero(std::vector<double> values) { return median(std::move(values)).value_or(0); }

// Side of a full-size patch in pixels; half of it is the side of the block compared on the
// half-size pictures.
constexpr int patch = 16;
// Counted in half-size pixels, so 14 reaches 28 full-size pixels each way. With the 2 of the fine
// pass, a shift of more than 30 pixels along an axis cannot be found.
constexpr int coarseReach = 14;
constexpr int fineReach = 2;
// Least standard deviation of the luma in a patch, in 8-bit levels.
constexpr double textureFloor = 6;
// Mean luma difference per pixel at which a match is refused.
constexpr double acceptedCost = 18;
// Applies twice: to the matches needed for any result, and to the inliers needed for a refit.
constexpr std::size_t leastMatches = 6;

// A view that does not own its pixels, so the vector behind it must outlive it. at does no bounds
// check; holds has to be asked first wherever a block might leave the picture.
struct Picture {
    const std::uint8_t* pixels;
    int width;
    int height;

    int at(int row, int column) const { return pixels[static_cast<std::size_t>(row) * width + column]; }
    bool holds(int row, int column, int size) const {
        return row >= 0 && column >= 0 && row + size <= height && column + size <= width;
    }
};

// Averages each 2 x 2 block, rounding down: 10, 11, 12 and 14 sum to 47 and give 11. With an odd
// width or height the last column or row is left out.
std::vector<std::uint8_t> halve(const Picture& picture) {
    const int w = picture.width / 2;
    const int h = picture.height / 2;
    std::vector<std::uint8_t> half(static_cast<std::size_t>(w) * h);
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            const int sum = picture.at(2 * i, 2 * j) + picture.at(2 * i, 2 * j + 1) + picture.at(2 * i + 1, 2 * j) +
                            picture.at(2 * i + 1, 2 * j + 1);
            half[static_cast<std::size_t>(i) * w + j] = static_cast<std::uint8_t>(sum / 4);
        }
    return half;
}

// Mean absolute difference of the size x size blocks at the two corners.
double blockCost(const Picture& from, int fromRow, int fromColumn, const Picture& to, int toRow, int toColumn,
                 int size) {
    int sum = 0;
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c)
            sum += std::abs(from.at(fromRow + r, fromColumn + c) - to.at(toRow + r, toColumn + c));
    return static_cast<double>(sum) / (size * size);
}

// A flat patch would fit equally well in many places and yield an arbitrary shift, so its contrast
// is tested first. The deviation comes from the mean of the squares less the square of the mean;
// rounding can push that slightly below 0, hence the max before the root.
bool textured(const Picture& picture, int row, int column) {
    double sum = 0;
    double squares = 0;
    for (int r = 0; r < patch; ++r)
        for (int c = 0; c < patch; ++c) {
            const double value = picture.at(row + r, column + c);
            sum += value;
            squares += value * value;
        }
    const double mean = sum / (patch * patch);
    return std::sqrt(std::max(squares / (patch * patch) - mean * mean, 0.0)) > textureFloor;
}

// Lays a parabola through three neighbouring costs and returns the offset of its lowest point from
// the middle one. Costs of 10, 4 and 6 have a curvature of 8 and give (10 - 6) / 16 = 0.25,
// towards the cheaper neighbour. A missing neighbour or a flat curve gives 0, which keeps the
// whole-pixel position.
double subPixel(std::optional<double> before, double best, std::optional<double> after) {
    if (!before || !after) return 0;
    const double curvature = *before - 2 * best + *after;
    if (!(curvature > 1e-9)) return 0;
    return std::clamp((*before - *after) / (2 * curvature), -0.5, 0.5);
}

struct Match {
    Point from;
    Point to;
};

// Follows the patch centred on (x, y) into the later picture: a wide search at half size, then a
// narrow one at full size around its result, then a sub-pixel correction. Nothing comes back for a
// patch that leaves the picture, has too little texture or finds no good enough counterpart.
std::optional<Match> matchAnchor(const Picture& earlier, const Picture& later, const Picture& earlierHalf,
                                 const Picture& laterHalf, int x, int y) {
    const int top = y - patch / 2;
    const int left = x - patch / 2;
    if (!earlier.holds(top, left, patch) || !textured(earlier, top, left)) return std::nullopt;

    // The earlier half needs no bounds check of its own: top + 16 <= height implies top / 2 + 8 <=
    // height / 2 in whole numbers too, and the same holds for columns.
    const int halfTop = top / 2;
    const int halfLeft = left / 2;
    const int block = patch / 2;
    std::optional<std::pair<int, int>> coarse;
    double coarseCost = std::numeric_limits<double>::infinity();
    for (int dr = -coarseReach; dr <= coarseReach; ++dr)
        for (int dc = -coarseReach; dc <= coarseReach; ++dc) {
            if (!laterHalf.holds(halfTop + dr, halfLeft + dc, block)) continue;
            const double cost =
                blockCost(earlierHalf, halfTop, halfLeft, laterHalf, halfTop + dr, halfLeft + dc, block);
            // On equal costs the first shift scanned stays, because the comparison is strict.
            if (!coarse || cost < coarseCost) coarse = {dr, dc}, coarseCost = cost;
        }
    if (!coarse) return std::nullopt;

    // An entry stays empty where the shifted patch would leave the later picture, and such gaps
    // reach subPixel as missing neighbours.
    constexpr int window = 2 * fineReach + 1;
    std::array<std::array<std::optional<double>, window>, window> costs{};
    std::optional<std::pair<int, int>> best; // indices into costs
    for (int i = 0; i < window; ++i)
        for (int j = 0; j < window; ++j) {
            // One half-size pixel is two full-size ones, so the window is centred on twice the
            // coarse shift: a coarse shift of 3 tries 4 to 8.
            const int dr = 2 * coarse->first - fineReach + i;
            const int dc = 2 * coarse->second - fineReach + j;
            if (!later.holds(top + dr, left + dc, patch)) continue;
            costs[i][j] = blockCost(earlier, top, left, later, top + dr, left + dc, patch);
            if (!best || *costs[i][j] < *costs[best->first][best->second]) best = {i, j};
        }
    if (!best) return std::nullopt;
    const auto [bi, bj] = *best;
    const double bestCost = *costs[bi][bj];
    const auto cost = [&](int i, int j) -> std::optional<double> {
        if (i < 0 || j < 0 || i >= window || j >= window) return std::nullopt;
        return costs[i][j];
    };
    const double columnFraction = subPixel(cost(bi, bj - 1), bestCost, cost(bi, bj + 1));
    const double rowFraction = subPixel(cost(bi - 1, bj), bestCost, cost(bi + 1, bj));
    // The best position can still be a poor one, for instance when the content has left the
    // picture or is covered.
    if (!(bestCost < acceptedCost)) return std::nullopt;
    const int dr = 2 * coarse->first - fineReach + bi;
    const int dc = 2 * coarse->second - fineReach + bj;
    return Match{{static_cast<double>(x), static_cast<double>(y)}, {x + dc + columnFraction, y + dr + rowFraction}};
}

// The result has the order of the matches; robustFit relies on this when it pairs the two by
// index.
std::vector<double> residualsOf(const SimilarityTransform& transform, const std::vector<Match>& matches) {
    std::vector<double> residuals;
    residuals.reserve(matches.size());
    for (const Match& match : matches) {
        const Point mapped = transform.apply(match.from);
        residuals.push_back(std::hypot(mapped.x - match.to.x, mapped.y - match.to.y));
    }
    return residuals;
}

std::optional<SimilarityTransform> fit(const std::vector<Match>& matches) {
    std::vector<Point> from;
    std::vector<Point> to;
    for (const Match& match : matches) from.push_back(match.from), to.push_back(match.to);
    return similarityTransform(from, to);
}

// Matches that landed on a moving subject pull the fit away from the
// camera's motion; two rounds of dropping the far ones settle it.
SimilarityTransform robustFit(SimilarityTransform transform, const std::vector<Match>& matches) {
    for (int round = 0; round < 2; ++round) {
        const std::vector<double> residuals = residualsOf(transform, matches);
        // The limit follows the typical misfit but never drops below 1.5 pixels: a median of 2
        // allows 4, while a median of 0.4 allows 1.5 rather than 0.8. Without the floor, a nearly
        // perfect fit would throw out good matches over tiny errors.
        const double threshold = std::max(2 * medianOrZero(residuals), 1.5);
        std::vector<Match> inliers;
        // Each round judges all the matches again, so one dropped in the first round can return in
        // the second.
        for (std::size_t i = 0; i < matches.size(); ++i)
            if (residuals[i] <= threshold) inliers.push_back(matches[i]);
        // With too few inliers, or with none dropped, the transform reached so far stands.
        if (inliers.size() < leastMatches || inliers.size() == matches.size()) break;
        const auto refit = fit(inliers);
        if (!refit) break;
        transform = *refit;
    }
    return transform;
}

// The share held by the more frequent sign among the values outside the dead zone. With a dead
// zone of 0.0015, the values 0.01, 0.02, -0.01 and 0.001 give 2 / 3, the last one counting for
// neither side. The result is 0 when no value leaves the zone and at least 0.5 otherwise.
double agreement(const std::vector<double>& values, double deadZone) {
    const auto above = std::count_if(values.begin(), values.end(), [&](double v) { return v > deadZone; });
    const auto below = std::count_if(values.begin(), values.end(), [&](double v) { return v < -deadZone; });
    if (above + below == 0) return 0;
    return static_cast<double>(std::max(above, below)) / static_cast<double>(above + below);
}

template <class Field>
std::vector<double> fieldOf(const std::vector<Step>& steps, Field field) {
    std::vector<double> values;
    values.reserve(steps.size());
    for (const Step& step : steps) values.push_back(step.*field);
    return values;
}

} // namespace

std::optional<Step> measure(const std::vector<std::uint8_t>& earlier, const std::vector<std::uint8_t>& later,
                            std::int64_t width, std::int64_t height) {
    // These limits must come before the product below: they rule out negative sizes and keep width
    // * height within 2^28, which also fits an int.
    if (width < 32 || height < 18 || width > 1 << 14 || height > 1 << 14) return std::nullopt;
    if (static_cast<std::size_t>(width * height) != earlier.size() || later.size() != earlier.size())
        return std::nullopt;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    const Picture before{earlier.data(), w, h};
    const Picture after{later.data(), w, h};
    const std::vector<std::uint8_t> beforeHalfPixels = halve(before);
    const std::vector<std::uint8_t> afterHalfPixels = halve(after);
    const Picture beforeHalf{beforeHalfPixels.data(), w / 2, h / 2};
    const Picture afterHalf{afterHalfPixels.data(), w / 2, h / 2};

    std::vector<Match> matches;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c) {
            // The rows run from 15% to 85% of the height and the columns from 12% to 88% of the
            // width. A height of 72 gives rows 10, 27, 44 and 61, where a patch fits each time; a
            // height of 32 starts at row 4, where it does not, and matchAnchor returns nothing
            // there.
            const int y = static_cast<int>(h * (0.15 + r * 0.7 / 3));
            const int x = static_cast<int>(w * (0.12 + c * 0.76 / 5));
            if (auto match = matchAnchor(before, after, beforeHalf, afterHalf, x, y)) matches.push_back(*match);
        }
    if (matches.size() < leastMatches) return std::nullopt;
    const auto first = fit(matches);
    if (!first) return std::nullopt;
    const SimilarityTransform transform = robustFit(*first, matches);

    // The shift is read at the centre, so that a pure zoom or turn about the middle does not count
    // as dx or dy. In a picture 128 wide, a centre that moves from 64 to 66.56 gives a dx of 0.02.
    const Point centre = transform.apply({w / 2.0, h / 2.0});
    Step step;
    step.dx = (centre.x - w / 2.0) / w;
    step.dy = (centre.y - h / 2.0) / h;
    // The logarithm makes growth and shrinkage by the same factor equal and opposite, with 0 for
    // no change. The lower bound keeps it finite if the scale collapses to 0.
    step.zoom = std::log(std::max(std::hypot(transform.a, transform.b), 1e-6));
    // Taken over all matches, including those robustFit left out, so it also shows how much of the
    // picture disagrees with the fit.
    step.residual = medianOrZero(residualsOf(transform, matches));
    step.turn = std::atan2(transform.b, transform.a);
    return step;
}

std::optional<Summary> summary(const std::vector<Step>& steps, double interval) {
    if (steps.size() < 2 || !(interval > 0)) return std::nullopt;
    const std::vector<double> dx = fieldOf(steps, &Step::dx);
    const std::vector<double> dy = fieldOf(steps, &Step::dy);
    const std::vector<double> zoom = fieldOf(steps, &Step::zoom);
    const std::vector<double> turn = fieldOf(steps, &Step::turn);
    const double middleX = medianOrZero(dx);
    const double middleY = medianOrZero(dy);
    std::vector<double> wander;
    // Distance of each step from the median shift: a perfectly even pan has no wander, while
    // jitter around it does. This is what becomes shake.
    for (const Step& step : steps) wander.push_back(std::hypot(step.dx - middleX, step.dy - middleY));
    Summary made;
    // The camera moves against the content, hence the minus signs: content shifting right by 0.005
    // per step at an interval of 0.5 gives a pan of -0.01 per second.
    made.pan = -middleX / interval;
    made.tilt = -middleY / interval;
    made.zoom = medianOrZero(zoom) / interval;
    made.shake = medianOrZero(wander) / interval;
    made.steps = static_cast<std::int64_t>(steps.size());
    // The dead zones apply to single steps, before the division by the interval, so they do not
    // scale with the sampling rate.
    made.panAgree = agreement(dx, 0.0015);
    made.tiltAgree = agreement(dy, 0.0015);
    made.zoomAgree = agreement(zoom, 0.002);
    made.turn = medianOrZero(turn) / interval;
    made.turnAgree = agreement(turn, 0.002);
    return made;
}

std::vector<std::string> classify(const Summary& s, const Cuts& k) {
    std::vector<std::string> words;
    // At most one of pan and tilt is given. With the default cuts, a steady pan of 0.03 beside a
    // tilt of 0.025 yields only "pan"; at equal rates only "pan" is possible, because the test for
    // tilt is strict.
    if (s.steps >= k.steps) {
        if (s.panAgree >= k.agree && std::abs(s.pan) >= k.move && std::abs(s.tilt) <= std::abs(s.pan))
            words.emplace_back("pan");
        else if (s.tiltAgree >= k.agree && std::abs(s.tilt) >= k.tilt && std::abs(s.pan) < std::abs(s.tilt))
            words.emplace_back("tilt");
    }
    // Independent of pan and tilt, so a zoom word can follow either. Positive zoom means the
    // content grew.
    if (s.steps >= k.zoomSteps) {
        if (s.zoomAgree >= k.agree && s.zoom >= k.zoom) words.emplace_back("push");
        if (s.zoomAgree >= k.pullAgree && s.zoom <= -k.zoom) words.emplace_back("pull");
    }
    // "handheld" can join the words above, whereas "locked" needs an empty list and low rates
    // throughout. The list may stay empty: with the default cuts, a shake of 0.015 on an otherwise
    // still shot is neither.
    if (s.shake >= k.shake)
        words.emplace_back("handheld");
    else if (words.empty() && std::abs(s.pan) < k.still && std::abs(s.tilt) < k.still && s.shake < k.still &&
             std::abs(s.zoom) < k.still * 0.5)
        words.emplace_back("locked");
    return words;
}

std::optional<Summary> Summary::fromValues(const std::map<std::string, double>& values) {
    const auto value = [&](const char* key) -> std::optional<double> {
        const auto found = values.find(key);
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
    const auto pan = value("pan");
    const auto tilt = value("tilt");
    const auto zoom = value("zoom");
    const auto shake = value("shake");
    if (!pan || !tilt || !zoom || !shake) return std::nullopt;
    // A step count the indexer could not have written reads as no summary.
    const double steps = value("move_steps").value_or(0);
    // The bound lies just below 2^63, about 9.223e18, so the cast to a 64-bit integer further down
    // is defined; NaN and infinity are refused as well. A fraction is cut off by the cast.
    if (!std::isfinite(steps) || std::abs(steps) >= 9.2e18) return std::nullopt;
    return Summary{*pan,
                   *tilt,
                   *zoom,
                   *shake,
                   static_cast<std::int64_t>(steps),
                   value("pan_agree").value_or(0),
                   value("tilt_agree").value_or(0),
                   value("zoom_agree").value_or(0),
                   value("turn").value_or(0),
                   value("turn_agree").value_or(0)};
}

std::optional<std::vector<std::string>> labels(const std::map<std::string, double>& values,
                                               const std::optional<std::string>& framing) {
    const auto rebuilt = Summary::fromValues(values);
    if (!rebuilt) return std::nullopt;
    // Judged by the default Cuts. An empty list means that no word applied, which callers can tell
    // apart from the missing summary above.
    std::vector<std::string> words = classify(*rebuilt);
    // From the air, drift reads as camera motion that nobody chose.
    if (framing && framing->find("aerial") != std::string::npos)
        std::erase_if(words, [](const std::string& word) { return word != "locked"; });
    return words;
}

} // namespace tarnix::CameraMotion

// Mixes in the same fields that the defaulted equality compares; a field added to Summary has to
// be added here by hand if it is to affect the hash.
std::size_t std::hash<tarnix::CameraMotion::Summary>::operator()(
    const tarnix::CameraMotion::Summary& summary) const noexcept {
    using namespace tarnix;
    std::size_t seed = hashDouble(summary.pan);
    for (double value : {summary.tilt, summary.zoom, summary.shake}) hashCombine(seed, hashDouble(value));
    hashCombine(seed, std::hash<std::int64_t>{}(summary.steps));
    for (double value : {summary.panAgree, summary.tiltAgree, summary.zoomAgree, summary.turn, summary.turnAgree})
        hashCombine(seed, hashDouble(value));
    return seed;
}
