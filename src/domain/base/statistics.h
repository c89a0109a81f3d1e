#pragma once

#include <optional>
#include <vector>

namespace tarnix {

// The middle of the sorted values (the mean of the two middle ones for an
// even count); nothing for no values.
std::optional<double> median(std::vector<double> values);

} // namespace tarnix
