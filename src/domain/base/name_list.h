#pragma once

#include <string>
#include <vector>

namespace tarnix {

// Names as a sentence lists them: "A", "A and B", "A, B and C"; empty for
// none.
std::string nameList(const std::vector<std::string>& names);

} // namespace tarnix
