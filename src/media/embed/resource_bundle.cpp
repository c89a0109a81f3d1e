#include "media/embed/resource_bundle.h"

#include <cstdlib>

namespace tarnix {

std::filesystem::path resourceBundle() {
    const char* override = std::getenv("TARNIX_RESOURCES");
    if (override != nullptr && *override != '\0') return override;
    return TARNIX_DATA_DIR;
}

} // namespace tarnix
