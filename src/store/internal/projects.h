#pragma once

#include "domain/projects/project.h"
#include "store/connection.h"
#include "store/projects.h"
#include "store/studio_store.h"

namespace tarnix {

// Projects.
Project projectFromRow(const Statement& row);

} // namespace tarnix
