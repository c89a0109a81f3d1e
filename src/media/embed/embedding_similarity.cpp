/*
 * Admits only non-empty vectors of equal length to dot, so it cannot pair elements past an end.
 */
#include "media/embed/embedding_similarity.h"

#include "domain/numeric/unit_vector.h"

namespace tarnix {

float embeddingSimilarity(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.empty() || a.size() != b.size()) return -1;
    return dot(a, b);
}

} // namespace tarnix
