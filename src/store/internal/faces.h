#pragma once

#include <optional>

#include "domain/people/face.h"
#include "domain/people/face_assignment.h"
#include "store/connection.h"
#include "store/studio_store.h"

namespace tarnix {

// A face from the columns of faceSelect.
Face faceFromRow(const Statement& row);

// An "assigned" column of faces and turns: "user", "auto", else none.
std::optional<FaceAssignment> assignmentFromColumn(const Statement& row, int column);

} // namespace tarnix
