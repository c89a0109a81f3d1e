#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tarnix {

// The three areas of a main window, in the order of the area control. The
// pages that open a project in one name it; the window shows it.
enum class Area { library, cull, story };
inline constexpr std::array<Area, 3> allAreas{Area::library, Area::cull, Area::story};

// The stored name of an area, and the area of a stored name; only the three
// exact names give one.
constexpr std::string_view toText(Area area) {
    switch (area) {
    case Area::library:
        return "library";
    case Area::cull:
        return "cull";
    case Area::story:
        return "story";
    }
    return "cull";
}

constexpr std::optional<Area> areaFromText(std::string_view text) {
    for (Area area : allAreas)
        if (toText(area) == text) return area;
    return std::nullopt;
}

} // namespace tarnix
