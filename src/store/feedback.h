/*
 * Declares the stored search verdicts and the adapter matrix, with the functions that write, read
 * and delete them. Verdicts tie a query to a shot and can be read for one query or for all but
 * one, while the adapter is a single value saved and loaded whole.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/base/id.h"
#include "store/studio_store.h"

namespace tarnix {

// Search feedback and adapter.
struct FeedbackRow {
    std::string query;
    std::vector<float> queryVector;
    ShotID shot;
    bool positive = false;

    bool operator==(const FeedbackRow&) const = default;
};

// The matrix must hold dim times dim values. With dim 3 that is 9 floats, and row 1, column 2,
// counted from zero, is at index 1 * 3 + 2 = 5.
struct Adapter {
    std::int64_t dim = 0;
    std::vector<float> matrix; // dim x dim, row after row
    std::int64_t samples = 0;

    bool operator==(const Adapter&) const = default;
};

void addFeedback(StudioStore& store, const std::string& query, const std::vector<float>& queryVector, ShotID shot,
                 bool positive);
void deleteFeedback(StudioStore& store, const std::string& query, ShotID shot);
std::vector<FeedbackRow> feedback(StudioStore& store, const std::optional<std::string>& leavingOut);
std::vector<std::pair<ShotID, bool>> feedbackForQuery(StudioStore& store, std::string_view query);
std::int64_t deleteAllFeedback(StudioStore& store);
std::int64_t feedbackCount(StudioStore& store);
std::optional<Adapter> adapter(StudioStore& store);
void saveAdapter(StudioStore& store, std::int64_t dim, const std::optional<std::vector<float>>& matrix,
                 std::int64_t samples);

} // namespace tarnix
