#pragma once

#include <string>
#include <vector>

namespace tarnix {

// The schema steps of a studio database, step k at index k - 1; the number
// of steps applied is the file's user_version.
const std::vector<std::string>& studioMigrations();

} // namespace tarnix
