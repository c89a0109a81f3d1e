#pragma once

#include <optional>

#include "domain/footage/vector_model.h"
#include "store/studio_store.h"
#include "store/vector_models.h"

namespace tarnix {

std::optional<VectorModel> testAndSetVectorModel(StudioStore& store, VectorFamily family, const VectorModel& model);

// Inside a transaction that stores vectors of the family: throws
// VectorModelMismatch when the studio has meanwhile taken another model.
void checkClaimedVectorModel(StudioStore& store, VectorFamily family);

} // namespace tarnix
