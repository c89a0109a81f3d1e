#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/base/user_calendar.h"

namespace tarnix {

// How the library lists projects: those in use now under "Recent", the
// rest by calendar year, newest first.
struct ProjectGroups {
    static constexpr std::int64_t recentDays = 60;

    struct Entry {
        ProjectID id;
        Date when; // decides the order and the year the project files under
        std::optional<Date> opened; // absent when never opened; decides recency only

        bool operator==(const Entry&) const = default;
    };

    struct Group {
        std::string title; // "Recent" or the year
        bool recent = false;
        std::vector<ProjectID> ids; // in display order

        bool operator==(const Group& other) const;
    };

    static std::vector<Group> group(const std::vector<Entry>& entries, std::optional<ProjectID> current, Date now,
                                    const UserCalendar& calendar);
};

} // namespace tarnix

template <>
struct std::hash<tarnix::ProjectGroups::Entry> {
    std::size_t operator()(const tarnix::ProjectGroups::Entry& entry) const noexcept;
};

template <>
struct std::hash<tarnix::ProjectGroups::Group> {
    std::size_t operator()(const tarnix::ProjectGroups::Group& group) const noexcept;
};
