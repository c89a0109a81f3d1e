#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnix {

// One of the four label categories, each an attribute word of queries.
struct LabelCategory {
    std::string attribute;
    std::string name; // shown to the user
    std::int64_t limit = 0; // the most labels of this category one shot receives
    float threshold = 0; // the probability cut for labels without their own
    // Prompts of a frame that carries no label of this category; they
    // compete with the category's own prompts.
    std::vector<std::string> nulls;

    // subject, setting, framing, activity, in that order.
    static const std::vector<LabelCategory>& all();
    static std::optional<LabelCategory> named(std::string_view attribute);

    bool operator==(const LabelCategory& other) const;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::LabelCategory> {
    std::size_t operator()(const tarnix::LabelCategory& category) const noexcept;
};
