#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "domain/base/id.h"
#include "store/value.h"

namespace tarnix {

// A list bound as one JSON array parameter and read back with
// "IN (SELECT value FROM json_each(?))", so that a statement's parameter
// count never grows with the list it is given.
Value jsonList(const std::vector<std::int64_t>& values);

template <class Tag>
Value jsonList(const std::vector<Id<Tag>>& ids) {
    std::vector<std::int64_t> raws;
    raws.reserve(ids.size());
    for (const Id<Tag>& id : ids) raws.push_back(id.raw);
    return jsonList(raws);
}

// Texts go as the hex of their bytes, since a JSON string holds UTF-8 alone:
// a file name from an old drive's legacy code page must match its clip row
// byte for byte. They are read back with "IN (" jsonTextValues ")".
Value jsonTextList(const std::vector<std::string>& values);
inline const std::string jsonTextValues = "SELECT CAST(unhex(value) AS TEXT) FROM json_each(?)";

} // namespace tarnix
