#pragma once

#include <filesystem>
#include <optional>

#include "domain/base/date.h"

namespace tarnix {

// The content modification date of a file or folder (of the target of a
// symbolic link); nothing when it cannot be read.
std::optional<Date> modificationDate(const std::filesystem::path& path) noexcept;

// Returns whether the date was set.
bool setModificationDate(const std::filesystem::path& path, Date date) noexcept;

} // namespace tarnix
