#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/footage/vector_model.h"
#include "store/studio_store.h"

namespace tarnix {

// Vector model records. recordVectorModel answers the held model when it
// differs and vectors of it are stored; once it has recorded a model,
// this store writes that family's vectors only while the studio still
// records the same model (see claimedModels_).
std::optional<VectorModel> vectorModel(StudioStore& store, VectorFamily family);
std::optional<VectorModel> recordVectorModel(StudioStore& store, VectorFamily family, const std::string& name,
                                             std::int64_t dimension);

} // namespace tarnix
