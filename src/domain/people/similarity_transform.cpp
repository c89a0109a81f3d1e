/*
 * Fits scale, rotation and shift between two point lists in closed form, without iterating. Both
 * lists are centred on their means, a and b follow from sums over the centred pairs, and the shift
 * comes last because it needs a and b.
 */
#include "domain/people/similarity_transform.h"

#include <algorithm>
#include <cmath>

namespace tarnix {

double SimilarityTransform::scale() const { return std::sqrt(a * a + b * b); }

double SimilarityTransform::angle() const { return std::atan2(b, a); }

Point SimilarityTransform::apply(Point point) const {
    return {a * point.x - b * point.y + tx, b * point.x + a * point.y + ty};
}

std::optional<SimilarityTransform> similarityTransform(const std::vector<Point>& from, const std::vector<Point>& to) {
    const std::size_t n = std::min(from.size(), to.size());
    if (n < 2) return std::nullopt;
    double px = 0, py = 0, qx = 0, qy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        px += from[i].x;
        py += from[i].y;
        qx += to[i].x;
        qy += to[i].y;
    }
    const auto count = static_cast<double>(n);
    px /= count;
    py /= count;
    qx /= count;
    qy /= count;
    double s = 0, dot = 0, cross = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double ux = from[i].x - px, uy = from[i].y - py;
        const double vx = to[i].x - qx, vy = to[i].y - qy;
        s += ux * ux + uy * uy;
        dot += ux * vx + uy * vy;
        cross += ux * vy - uy * vx;
    }
    // s is the squared spread of from and the divisor below; the negated test stops a NaN as well.
    if (!(s > 1e-9)) return std::nullopt;
    // From (0,0), (2,0) to (0,0), (0,4): s = 2, dot = 0, cross = 4, so a = 0 and b = 2, a quarter
    // turn at double size.
    const double a = dot / s, b = cross / s;
    // The shift that puts the mean of from exactly on the mean of to.
    return SimilarityTransform{a, b, qx - (px * a - py * b), qy - (px * b + py * a)};
}

} // namespace tarnix
