#pragma once

#include <string>

namespace tarnix {

// A label on a clip: a category's attribute word and a value.
struct ClipLabel {
    std::string attribute;
    std::string value;

    bool operator==(const ClipLabel&) const = default;
};

} // namespace tarnix
