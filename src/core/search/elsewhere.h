#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/base/id.h"
#include "domain/base/log.h"
#include "domain/footage/shot.h"
#include "domain/search/shot_result.h"

namespace tarnix {

struct ShotVector;
class Studio;

// The stored shot vectors of other projects than the current one, as one
// row-major matrix, so that counting their matches costs one product.
struct ElsewhereIndex {
    std::vector<Shot> shots;
    std::vector<ProjectID> projects; // the project of each row
    std::vector<float> matrix; // row i is shot i's vector
};

// How many shots of the studio's other projects would have made the first
// page of a search within one project.
struct Elsewhere {
    struct ProjectCount {
        ProjectID id;
        std::string name; // empty for a project gone meanwhile
        std::int64_t shots = 0;
    };

    std::int64_t shots = 0;
    std::vector<ProjectCount> projects; // most counted first, ties by the larger id

    // "37 more in Wedding day and 2 others".
    std::string summary() const;

    // Totals and project ids in order; names and counts do not matter.
    bool operator==(const Elsewhere& other) const;
};

// How many of a search's first results `elsewhere` reads by default.
inline constexpr std::size_t elsewherePage = 12;

// Counts for a plain text search (negative words allowed) within `project`
// whose results are given: a shot of another project counts when its
// vector's similarity to the query reaches the lowest of the project's own
// shots on the first page (1 when none is there), or when a note, its text
// on screen or its words said hold the query's words; a shot search would
// call a weak hit never counts. Nothing when there is nothing to tell.
// Throws the store's and the embedder's errors.
std::optional<Elsewhere> elsewhere(Studio& studio, std::string_view query, std::optional<ProjectID> project,
                                   const std::vector<ShotResult>& results, std::size_t firstPage = elsewherePage);

// The matrix of the other projects' unrejected shots, kept in the studio
// while the index generation and the current project stay the same.
std::shared_ptr<const ElsewhereIndex> loadElsewhereIndex(Studio& studio, ProjectID project,
                                                         const std::vector<ProjectID>& others);

// The matrix of the unrejected shots among `vectors`; a vector of another
// length than the embedding's is skipped, and logged, so the rows after it
// stay in line.
std::shared_ptr<const ElsewhereIndex> elsewhereIndexOf(const std::vector<ShotVector>& vectors, const Logger& log);

} // namespace tarnix

template <>
struct std::hash<tarnix::Elsewhere> {
    std::size_t operator()(const tarnix::Elsewhere& elsewhere) const noexcept;
};
