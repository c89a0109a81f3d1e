/*
 * Joins names with commas and puts "and" before the last.
 */
#include "domain/base/name_list.h"

namespace tarnix {

std::string nameList(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    std::string listed = names.front();
    // Stops short of the last name: of three, only the second is added here.
    for (std::size_t i = 1; i + 1 < names.size(); ++i) listed += ", " + names[i];
    if (names.size() > 1) listed += " and " + names.back();
    return listed;
}

} // namespace tarnix
