#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/connection.h"

namespace tarnix {

// The schema steps of a studio database, step k at index k - 1; the number
// of steps applied is the file's user_version.
const std::vector<std::string>& studioMigrations();

// Brings the file up to the steps given, backing an older file up first
// when a location is given; refuses a file newer than the steps.
void migrate(Connection& conn, const std::optional<std::filesystem::path>& backupLocation,
             const std::vector<std::string>& migrations);
void backupBeforeMigrating(const std::filesystem::path& location, std::int32_t version);

} // namespace tarnix
