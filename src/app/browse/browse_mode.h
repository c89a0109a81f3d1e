#pragma once

#include <array>
#include <string_view>

namespace tarnix {

// How the cull area shows the project, in the order of the toolbar's
// browse control.
enum class Browse { results, day, groups, people, words, best };
inline constexpr std::array<Browse, 6> allBrowseModes{Browse::results, Browse::day,   Browse::groups,
                                                      Browse::people,  Browse::words, Browse::best};
std::string_view toText(Browse browse);

} // namespace tarnix
