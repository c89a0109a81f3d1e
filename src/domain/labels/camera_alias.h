#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tarnix {

// The name the user gave a camera model, from before camera rules; the
// migrations turn each into a camera rule on the lower-cased model.
struct CameraAlias {
    std::string cameraModel; // as the file's metadata names it
    std::string label;

    bool operator==(const CameraAlias& other) const;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::CameraAlias> {
    std::size_t operator()(const tarnix::CameraAlias& alias) const noexcept;
};
