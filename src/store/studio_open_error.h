#pragma once

#include <cstdint>

#include "domain/base/error.h"

namespace tarnix {

// A studio file whose schema is newer than this program knows.
class StudioOpenError : public Error {
public:
    StudioOpenError(std::int32_t found, std::int32_t supported)
        : Error("This studio was made by a newer version of Tarnix. Install the latest version to open it."),
          found_(found), supported_(supported) {}

    std::int32_t found() const { return found_; }
    std::int32_t supported() const { return supported_; }

private:
    std::int32_t found_;
    std::int32_t supported_;
};

} // namespace tarnix
