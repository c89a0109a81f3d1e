#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "domain/base/id.h"
#include "domain/people/face_assignment.h"
#include "store/studio_store.h"

namespace tarnix {

// Faces and speaker turns belong to people the same way: a person (or none)
// and how it was decided ("user", "auto", or nothing).
enum class AssignedRows { faces, speakerTurns };

struct AssignmentRow {
    std::int64_t id = 0;
    std::optional<PersonID> person;
    std::optional<FaceAssignment> assignment;
};

// Writes each row's person and assignment back exactly as given.
void writeAssignments(StudioStore& store, AssignedRows rows, const std::vector<AssignmentRow>& entries);
// Replaces the previous automatic result: automatic and undecided rows are
// cleared, then each pair given is set as automatic unless the user decided
// that row.
void writeAutoAssignments(StudioStore& store, AssignedRows rows,
                          const std::vector<std::pair<std::int64_t, PersonID>>& pairs);

} // namespace tarnix
