#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnix {

class StudioStore;

// The learned adapter: a square matrix that maps a query's text vector
// towards the picture vectors of the shots kept for such queries.

// W minimising Σ‖W·qᵢ − tᵢ‖² + λ·n·‖W − I‖² over the n pairs (a ridge
// regression pulled towards the identity), row-major. Nothing without pairs,
// for vectors of unequal length, or when the normal matrix is not positive
// definite.
std::optional<std::vector<float>> fitAdapter(const std::vector<std::vector<float>>& queries,
                                             const std::vector<std::vector<float>>& targets, float lambda);

// W·x scaled to unit length; x unchanged when W is not of its length
// squared (an adapter trained under another text model).
std::vector<float> applyAdapter(const std::vector<float>& matrix, const std::vector<float>& vector);

struct TrainedAdapter {
    std::optional<std::vector<float>> matrix; // nothing: no adapter now
    std::int64_t samples = 0; // 0 when there is no matrix

    bool operator==(const TrainedAdapter&) const = default;
};

// Trains the adapter on the stored positive feedback whose shots are indexed,
// leaving out one query's rows (any case), and stores it; a training that
// yields nothing deletes the stored adapter. Store errors are thrown.
TrainedAdapter trainStoredAdapter(StudioStore& store, const std::optional<std::string>& leavingOut, float lambda);

} // namespace tarnix
