#pragma once

#include <filesystem>
#include <functional>

namespace tarnix {

// A compacted copy of the committed state of the database at source,
// written beside the destination first and renamed over it, so that a
// failure leaves no half-written file. Throws what SQLite or the file
// system reported. While set, goOn is asked now and then during the copy,
// on the copying thread: once it answers false the copy stops, as failed.
void copyDatabase(const std::filesystem::path& source, const std::filesystem::path& destination,
                  const std::function<bool()>& goOn = {});

// Removes the file if it is there; a file that cannot be removed stays.
void removeQuietly(const std::filesystem::path& path);

} // namespace tarnix
