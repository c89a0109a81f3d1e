#pragma once

#include <chrono>
#include <optional>

namespace tarnix {

// The process id of the first running editor, "com.apple.FinalCut" or
// "com.apple.FinalCutTrial", in the order the session bus lists its names;
// none when neither is there.
std::optional<int> findFinalCut();

// Whether the desktop has accessibility switched on (org.a11y.Status
// IsEnabled); false when that cannot be read within the time given. Only
// read, never set: the user switches it on.
bool accessibilityEnabled(std::chrono::milliseconds within);

} // namespace tarnix
