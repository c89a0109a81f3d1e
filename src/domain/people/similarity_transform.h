#pragma once

#include <array>
#include <optional>
#include <vector>

namespace tarnix {

struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

// Uniform scale, rotation and translation: (x, y) goes to
// (a x - b y + tx, b x + a y + ty). It never shears or mirrors.
struct SimilarityTransform {
    double a = 1;
    double b = 0;
    double tx = 0;
    double ty = 0;

    double scale() const;
    double angle() const; // radians
    Point apply(Point point) const;
    // The affine matrix (a, b, c, d, tx, ty) that drawing code takes.
    std::array<double, 6> affine() const { return {a, b, -b, a, tx, ty}; }

    bool operator==(const SimilarityTransform&) const = default;
};

// The transform that maps from onto to with the least sum of squared
// distances, over the first points of each as far as the shorter list goes.
// Nothing for fewer than two points or when all of from lie in one place.
std::optional<SimilarityTransform> similarityTransform(const std::vector<Point>& from, const std::vector<Point>& to);

} // namespace tarnix
