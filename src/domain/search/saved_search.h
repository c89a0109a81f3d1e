#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "domain/base/date.h"
#include "domain/base/id.h"

namespace tarnix {

// A query the editor kept under a name, studio-wide.
struct SavedSearch {
    SavedSearchID id;
    std::string name;
    std::string query; // run unchanged when chosen
    std::int64_t position = 0; // lower first in the editor's order
    Date createdAt;

    bool operator==(const SavedSearch& other) const;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::SavedSearch> {
    std::size_t operator()(const tarnix::SavedSearch& search) const noexcept;
};
