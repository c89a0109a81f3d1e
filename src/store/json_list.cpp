/*
 * Turns a list into the text of one JSON array, ready to bind as a single parameter: integers as
 * numbers, texts as lowercase hex.
 */
#include "store/json_list.h"

#include <nlohmann/json.hpp>

#include "domain/base/json.h"

namespace tarnix {

// An empty list gives [], from which json_each yields no rows.
Value jsonList(const std::vector<std::int64_t>& values) { return Value(writeJson(nlohmann::json(values))); }

Value jsonTextList(const std::vector<std::string>& values) {
    constexpr char digits[] = "0123456789abcdef";
    nlohmann::json hexes = nlohmann::json::array();
    for (const std::string& value : values) {
        std::string hex;
        hex.reserve(value.size() * 2);
        for (const char c : value) {
            // A plain char may be negative and would index before digits. The bytes C3 A9 become
            // "c3a9".
            const auto byte = static_cast<unsigned char>(c);
            hex += digits[byte >> 4];
            hex += digits[byte & 15];
        }
        hexes.push_back(std::move(hex));
    }
    return Value(writeJson(hexes));
}

} // namespace tarnix
