#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <variant>

#include "domain/base/id.h"
#include "domain/search/search_focus.h"

namespace tarnix {

// The projects a search covers; the search commands turn it into a list.
struct SearchScope {
    // That one project.
    struct Project {
        ProjectID id;
        bool operator==(const Project&) const = default;
    };
    // Every project in search, and the current one even when it is not.
    struct Studio {
        ProjectID current;
        bool operator==(const Studio&) const = default;
    };
    // Every project in search.
    struct Enabled {
        bool operator==(const Enabled&) const = default;
    };
    // Every project of the studio.
    struct Everything {
        bool operator==(const Everything&) const = default;
    };

    std::variant<Project, Studio, Enabled, Everything> value;

    // The scope of the studio's search focus and its current project.
    static SearchScope focused(SearchFocus focus, std::optional<ProjectID> current);

    bool operator==(const SearchScope&) const = default;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::SearchScope> {
    std::size_t operator()(const tarnix::SearchScope& scope) const noexcept;
};
