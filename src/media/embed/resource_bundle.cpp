#include "media/embed/resource_bundle.h"

#include <cstdlib>

namespace tarnix {

const std::filesystem::path& resourceBundle() {
    static const std::filesystem::path folder = [] {
        const char* override = std::getenv("TARNIX_RESOURCES");
        if (override != nullptr && *override != '\0') return std::filesystem::path(override);
        return std::filesystem::path(TARNIX_DATA_DIR);
    }();
    return folder;
}

} // namespace tarnix
