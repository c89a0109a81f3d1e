#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "domain/labels/label_definition.h"

namespace tarnix {

// A set of labels that comes with the program: the core pack, always in
// force, and six packs a project may choose.
struct LabelPack {
    struct Row {
        std::string_view attribute;
        std::string_view value;
        std::string_view prompt;
    };

    std::string id; // also the pack's identity
    std::string name;
    std::string detail; // the line shown under the name
    std::vector<LabelDefinition> labels;

    // Every row becomes an enabled label of this pack, without id, threshold
    // or creation time.
    static LabelPack fromRows(std::string id, std::string name, std::string detail, std::span<const Row> rows);

    static const LabelPack& core();
    static std::span<const LabelPack> optional();
    // The core pack, then the optional ones.
    static const std::vector<LabelPack>& all();
    static std::optional<LabelPack> named(std::string_view id);

    bool operator==(const LabelPack& other) const;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::LabelPack> {
    std::size_t operator()(const tarnix::LabelPack& pack) const noexcept;
};
