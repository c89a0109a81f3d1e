/*
 * Learns a linear map from query vectors to the vectors of shots that got positive feedback, and
 * applies it to a query. Training pairs each usable feedback row with its shot's embedding, solves
 * one regularised least-squares system and stores the outcome, even when there is none. Applying
 * falls back to the unchanged vector if the sizes do not fit.
 */
#include "core/search/search_adapter.h"

#include <unordered_map>

#include "core/search/query_vectors.h"
#include "domain/numeric/lin_alg.h"
#include "domain/numeric/unit_vector.h"
#include "store/feedback.h"
#include "store/index_entries.h"
#include "store/projects.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

// Rows of equal length stacked into one row-major matrix; nothing when a
// row's length is not d.
std::optional<std::vector<float>> stacked(const std::vector<std::vector<float>>& rows, std::size_t d) {
    std::vector<float> matrix;
    matrix.reserve(rows.size() * d);
    for (const auto& row : rows) {
        if (row.size() != d) return std::nullopt;
        matrix.insert(matrix.end(), row.begin(), row.end());
    }
    return matrix;
}

} // namespace

std::optional<std::vector<float>> fitAdapter(const std::vector<std::vector<float>>& queries,
                                             const std::vector<std::vector<float>>& targets, float lambda) {
    if (queries.empty() || targets.size() != queries.size() || queries.front().empty()) return std::nullopt;
    // The first query sets the dimension for all rows; targets must have it too, as the matrix is
    // square.
    const std::size_t d = queries.front().size();
    const auto q = stacked(queries, d);
    const auto t = stacked(targets, d);
    if (!q || !t) return std::nullopt;
    const auto n = static_cast<std::int64_t>(queries.size());
    const auto order = static_cast<std::int64_t>(d);
    std::vector<float> normal = LinAlg::transposedProduct(*q, *q, n, order); // S = Qᵀ·Q
    std::vector<float> cross = LinAlg::transposedProduct(*t, *q, n, order); // P = Tᵀ·Q
    // Grows with the number of pairs, so lambda weighs the same against ten pairs as against ten
    // thousand.
    const float ridge = lambda * static_cast<float>(n);
    // Adding the ridge to both diagonals pulls towards the identity, not towards zero. In one
    // dimension with a single pair q = 1, t = 0.5 and lambda 1, W is (0.5 + 1) / (1 + 1) = 0.75,
    // halfway between the plain fit 0.5 and the identity 1.
    for (std::size_t i = 0; i < d; ++i) {
        normal[i * d + i] += ridge;
        cross[i * d + i] += ridge;
    }
    // Read row-major, the solve gives P·S⁻¹.
    return LinAlg::solvePositiveDefinite(cross, normal, order);
}

std::vector<float> applyAdapter(const std::vector<float>& matrix, const std::vector<float>& vector) {
    const std::size_t d = vector.size();
    // This early return does not normalise: the caller gets its vector back at the length it had.
    if (d == 0 || matrix.size() != d * d) return vector;
    const auto order = static_cast<std::int64_t>(d);
    return l2Normalized(LinAlg::product(matrix, order, order, vector));
}

TrainedAdapter trainStoredAdapter(StudioStore& store, const std::optional<std::string>& leavingOut, float lambda) {
    std::vector<ProjectID> projectIDs;
    for (const Project& project : projects(store)) projectIDs.push_back(project.id);
    std::unordered_map<ShotID, std::vector<float>> embeddings;
    // Keyed by shot so that each feedback row finds its target directly; the vectors are moved,
    // not copied.
    for (ShotVector& shot : shotVectors(store, projectIDs)) embeddings.emplace(shot.shot.id, std::move(shot.embedding));

    std::vector<std::vector<float>> queries;
    std::vector<std::vector<float>> targets;
    for (FeedbackRow& row : feedback(store, leavingOut)) {
        const auto embedding = embeddings.find(row.shot);
        // Negative rows and rows whose shot has no vector give no pair, so both lists grow
        // together and stay aligned.
        if (!row.positive || embedding == embeddings.end()) continue;
        queries.push_back(std::move(row.queryVector));
        // Copied, while the query is moved: several rows may name the same shot, and each needs
        // its embedding.
        targets.push_back(embedding->second);
    }
    TrainedAdapter trained{fitAdapter(queries, targets, lambda), 0};
    // The count stays 0 if the fit failed, even though pairs were found.
    if (trained.matrix) trained.samples = static_cast<std::int64_t>(queries.size());
    // The recorded dimension is the picture vectors'; only the matrix is read back.
    saveAdapter(store, StudioStore::vectorValues, trained.matrix, trained.samples);
    return trained;
}

} // namespace tarnix
