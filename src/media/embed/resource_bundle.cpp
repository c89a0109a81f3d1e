/*
 * Locates the resource folder by trying candidates from the most explicit to the configured
 * default and returning the first that applies.
 */
#include "media/embed/resource_bundle.h"

#include <cstdlib>
#include <system_error>

namespace tarnix {

namespace fs = std::filesystem;

namespace {

// Compares whole path components without touching the disk: /b/build2/x against /b/build gives
// ../build2/x and counts as outside, where a string prefix test would accept it.
bool lies(const fs::path& inside, const fs::path& folder) {
    const fs::path relative = inside.lexically_normal().lexically_relative(fs::path(folder).lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

fs::path resourceBundle() {
    const char* override = std::getenv("TARNIX_RESOURCES");
    if (override != nullptr && *override != '\0') return override;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return TARNIX_DATA_DIR;
    // A program at /opt/t/bin/x looks in /opt/t/share/tarnix.
    const fs::path beside = program.parent_path().parent_path() / "share" / "tarnix";
    if (fs::is_directory(beside, error)) return beside;
    if (lies(program, TARNIX_BUILD_DIR) && fs::is_directory(TARNIX_SOURCE_RESOURCES, error))
        return TARNIX_SOURCE_RESOURCES;
    return TARNIX_DATA_DIR;
}

} // namespace tarnix
