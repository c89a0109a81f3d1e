#pragma once

#include <string_view>

namespace tarnix {

// How a run of the insert helper ended; the word is what it leaves on the
// named pasteboard.
enum class Outcome { inserted, connected, finalCutNotOpen, notAllowed, noPaste };

std::string_view toText(Outcome outcome);
// 0 for inserted and connected, 1 for every later case.
int exitStatus(Outcome outcome);

} // namespace tarnix
