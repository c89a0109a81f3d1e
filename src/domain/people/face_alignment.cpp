/*
 * Hands the landmarks to the general least-squares fit, which pairs points by index and so relies
 * on their order.
 */
#include "domain/people/face_alignment.h"

namespace tarnix {

std::optional<SimilarityTransform> FaceAlignment::similarity(const std::vector<Point>& landmarks,
                                                             const std::vector<Point>& templatePoints) {
    return similarityTransform(landmarks, templatePoints);
}

} // namespace tarnix
