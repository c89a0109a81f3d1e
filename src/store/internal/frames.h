#pragma once

#include <cstdint>
#include <vector>

#include "store/frames.h"
#include "store/moment_row.h"
#include "store/studio_store.h"

namespace tarnix {

void moveFrameBatch(StudioStore& store, const std::vector<std::int64_t>& clipIDs);

} // namespace tarnix
